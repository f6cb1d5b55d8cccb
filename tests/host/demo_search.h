#pragma once
// Searching a demo project as the add-on does, to compare the same city kept in two places,
// and running the tavra executable.

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/project/host_session.h"
#include "host/project/project_database.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "search/batch_search.h"
#include "search/results_text.h"
#include "tests/host/project_fixture.h"

namespace tavra::test {

struct TSearchCase {
    const char* templateName;
    std::vector<std::pair<const char*, const char*>> values;
};

// One demo project opened by a host session, its search data loaded as the add-on loads it.
struct TOpenDemo {
    ts::ComPtr<THostSession> session;
    ts::TTemplateSearchData data;

    TOpenDemo(const std::string& project, const std::string& settings) {
        session = THostSession::Create({"tester", settings});
        session->OpenProject(project);
        const auto image = session->Project().ReadStream(ts::kSearchDataStreamName);
        if (!image) throw ts::EError(project + " has no search data");
        ts::TMemoryStream stream(*image);
        data.LoadFromStream(stream);
        data.BindUsagesToTemplates();
    }

    // "count" then the result table, as `tavra search` prints it.
    std::string Search(const TSearchCase& c) {
        ts::TBatchSearch search(ts::ComPtr<ts::ITavraApplication>(session.Get()), data,
                                c.templateName);
        for (const auto& [field, value] : c.values) search.SetValue(field, value);
        const int count = search.Count();
        ts::TMapObjectLinkList results;
        search.Run(results);
        std::ostringstream text;
        text << count << " / " << results.Count() << "\n";
        ts::WriteResultsTable(text, search.Captions(), results, "\n");
        return text.str();
    }
};

// tavra with the arguments (none may hold a quote), its exit status and its output.
inline std::pair<int, std::string> RunTavra(const TTempFolder& folder,
                                            const std::vector<std::string>& args) {
    std::string command =
        "TAVRA_USER=tester TAVRA_SETTINGS='" + folder.Path("settings.sqlite") + "' '" TAVRA_EXE "'";
    for (const auto& arg : args) command += " '" + arg + "'";
    const std::string out = folder.Path("out.txt");
    command += " >'" + out + "' 2>&1";
    const int raw = std::system(command.c_str());
    const auto bytes = FileBytes(out);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(bytes.begin(), bytes.end())};
}

}  // namespace tavra::test
