#pragma once
// A small city project written in code, opened in a real host session, with a template and its
// usages built per test. The search runs on the project's SQLite file, or on a server database,
// exactly as in the host.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/project/host_session.h"
#include "model/template_search_data.h"
#include "search/map_object_link_list.h"
#include "tests/support/server_database.h"

namespace ts::test {

// Map CITY "Город": layer BLD "Здания" with tables B_MAIN (kind 0, b_main), B_ADDR (kind 1,
// b_addr: B2 has two rows, B4 and B6 none) and B_TECH (kind 2, b_tech: only B1 and B3); the
// layer's objects are B1..B7 (B7 has no semantic rows). Layer PRC "Участки": P_MAIN (kind 0).
// Lookup table streets(code, name): 1 and 3 are both "улица Ленина", a row without a code.
class CityFixture {
public:
    // Where the next fixtures are built: a project file, or a database of their own on the
    // server at this base URI (whose semantic tables then key by id, see the project schema).
    static void UseServer(const std::string& baseUri);
    static void UseFile();

    CityFixture();
    ~CityFixture();

    // Items: "Name" searchable, "-Name" shown only, "Name@lookup" over streets.
    TSearchTemplate& AddTemplate(const std::string& name, const std::vector<std::string>& items);
    // Links by item name: table, field, options, partial mode.
    struct Link {
        std::string item, table, field;
        std::uint16_t options = 0;
        std::uint8_t mode = 0;
    };
    TTemplateUsage& AddUsage(const TSearchTemplate& t, const std::string& layer,
                             const std::vector<Link>& links);

    // Runs every usage of the template with values per item name; the found objects, sorted
    // by the first searchable column.
    TMapObjectLinkList Search(const std::string& templateName,
                              const std::vector<std::pair<std::string, std::string>>& values);
    // "ID:cell,cell|ID:cell" of a result list, in its order.
    static std::string Rows(const TMapObjectLinkList& list);
    static std::string Ids(const TMapObjectLinkList& list);

    tavra::THostSession& Session() { return *session_; }
    ComPtr<ITavraApplication> App() { return ComPtr<ITavraApplication>(session_.Get()); }
    TTemplateSearchData& Data() { return data_; }
    void Exec(const std::string& sql);

private:
    std::string folder_;
    std::string path_;
    // Set when the city lives on the test server; dropped after the session closes.
    std::optional<tavra::test::TServerDatabase> server_;
    ComPtr<tavra::THostSession> session_;
    TTemplateSearchData data_;
};

}  // namespace ts::test
