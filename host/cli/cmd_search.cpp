// tavra search: runs a template's search on the project's current map without the search window
// and prints the found objects as the window copies them.

#include <unistd.h>

#include <iostream>

#include "host/cli/commands.h"
#include "host/project/host_session.h"
#include "model/host_stream.h"
#include "model/template_search_data.h"
#include "platform/errors.h"
#include "search/batch_search.h"
#include "search/results_text.h"

namespace tavra::cli {
namespace {

// Printed after every usage error, so the problem line is always followed by the full syntax.
constexpr char kSearchUsage[] =
    "usage: tavra search PROJECT TEMPLATE [FIELD=VALUE ...] [--explain | --count]\n"
    "  FIELD=VALUE   a value as typed into the field's box (\"< пусто >\" finds empty fields);\n"
    "                for a field with a lookup table, the name of one of its entries;\n"
    "                a field given again adds a value (objects with any of them are found)\n"
    "  --explain     print the table queries (layer, table, field list, condition) and stop\n"
    "  --count       print only the number of objects found\n";

// Writes the problem and then the usage text to stderr. It returns kUsage (2), so callers can
// return its result as the exit status.
int SearchUsage(const std::string& problem) {
    std::cerr << "tavra search: " << problem << "\n" << kSearchUsage;
    return kUsage;
}

// The search data as the add-on reads it when it connects: through the host's stream.
void LoadSearchData(THostSession& session, ts::TTemplateSearchData& data) {
    ts::ComPtr<ts::IStream> hostStream = ts::CreateMemoryIStream();
    // The add-on's own stream name, so the command reads the same bytes the add-on would.
    const ts::HRESULT hr = session.ReadStream(ts::TGvShortName::From(ts::kSearchDataStreamName),
                                              hostStream.Get());
    // A failed read carries the session's own failure text. Any success code other than S_OK is
    // taken to mean the project has no search data.
    if (ts::Failed(hr)) throw ts::EError(session.LastFailure().Text);
    if (hr != ts::S_OK) throw ts::EError(session.Project().Path() + " has no search data");
    ts::TMemoryStream buffer;
    ts::CopyHostStreamToBuffer(*hostStream, buffer);
    // The buffer is rewound so that loading starts at its first byte and not where the copy left
    // off.
    buffer.SetPosition(0);
    // Damage does not stop loading silently: the report's position is put in the message, so the
    // user learns where reading stopped.
    const ts::TLoadReport report = data.LoadFromStreamReporting(buffer);
    if (!report.Ok)
        throw ts::EError("The search data of " + session.Project().Path() +
                         " is damaged: reading stopped at byte " + std::to_string(report.Position));
}

}  // namespace

int CmdSearch(const Args& args) {
    std::vector<std::string> positional;
    bool explain = false, count = false;
    // Options may come anywhere among the arguments. Any other word starting with "--" is a usage
    // error, and the rest keep their order as positional arguments.
    for (const std::string& a : args) {
        if (a == "--explain")
            explain = true;
        else if (a == "--count")
            count = true;
        else if (a.rfind("--", 0) == 0)
            return SearchUsage("unknown option " + a);
        else
            positional.push_back(a);
    }
    // The first positional argument is the project, the second the template, and every further one
    // must be FIELD=VALUE.
    if (positional.size() < 2) return SearchUsage("a project and a template are needed");
    if (explain && count) return SearchUsage("--explain and --count exclude each other");
    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t i = 2; i < positional.size(); ++i) {
        const auto eq = positional[i].find('=');
        // The split is at the first '=', so "A=b=c" gives field "A" and value "b=c". "F=" gives an
        // empty value, while "=x" is rejected for its empty field.
        if (eq == std::string::npos || eq == 0)
            return SearchUsage("\"" + positional[i] + "\" is not FIELD=VALUE");
        values.emplace_back(positional[i].substr(0, eq), positional[i].substr(eq + 1));
    }

    ts::ComPtr<THostSession> session = THostSession::Create();
    // The project must be open before its search data can be read through the session.
    session->OpenProject(positional[0]);
    ts::TTemplateSearchData data;
    LoadSearchData(*session, data);
    ts::TBatchSearch search(ts::ComPtr<ts::ITavraApplication>(session.Get()), data, positional[1]);
    // Values are applied in command-line order; a field given twice adds a second value, not a
    // replacement.
    for (const auto& [field, value] : values) search.SetValue(field, value);
    // Otherwise "0 found" would hide that part of the template was never searched.
    for (const std::string& line : search.SkippedUsages()) std::cerr << line << "\n";

    if (explain) {
        // Prints one tab-separated line per table query. No search is run.
        for (const ts::TTableQuery& q : search.Explain())
            std::cout << q.LayerId << "\t" << q.TableId << "\t" << q.FieldList << "\t"
                      << q.Condition << "\n";
        return kOk;
    }
    if (count) {
        // Counted first: a failed search must not leave half a line behind.
        const auto found = search.Count();
        std::cout << "Найдено объектов: " << found << "\n";
        return kOk;
    }
    ts::TMapObjectLinkList results;
    search.Run(results);
    // The clipboard's CR LF, except on a terminal.
    const char* lineEnd = isatty(STDOUT_FILENO) ? "\n" : "\r\n";
    // Writes the column captions, then one row per found object, with the line end chosen above.
    ts::WriteResultsTable(std::cout, search.Captions(), results, lineEnd);
    return kOk;
}

}  // namespace tavra::cli
