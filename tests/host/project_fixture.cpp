/*
 * Helpers shared by the host tests: a unique temporary folder removed with everything in it,
 * capture of EError text, raw file reads and writes, and a small village project. Its data is
 * chosen for edge cases the database tests depend on: NULL cells, non-date text in a DATE column,
 * a number in the untyped NOTE column, a Cyrillic table name, a listed table that does not exist
 * and objects inserted out of ID order.
 */
#include "tests/host/project_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/project/project_database.h"
#include "platform/errors.h"

namespace tavra::test {

TTempFolder::TTempFolder() {
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own buffer, and
    // it creates a new folder for each object.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavra-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TTempFolder::~TTempFolder() {
    // Errors are ignored, so removing the folder can never throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Only EError is caught; other exceptions pass through to the test.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ts::EError& e) {
        return e.what();
    }
    return "(no error)";
}

// Missing paths and folders give an empty vector, the same as an empty file, so callers can
// compare bytes before and after any case.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    // Reading a folder as a stream throws instead of failing.
    if (!std::filesystem::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // trunc drops any earlier contents, so the file holds only the given bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteVillageProject(const std::string& path) {
    // Create throws on an existing file, so the path must be new.
    auto project = TProjectDatabase::Create(path);
    // H2 has 'не указана' in its DATE column, streets has a row with a NULL code, and R1 is the
    // only object with a shape.
    project->Connection().Exec(R"sql(
INSERT INTO tavra_maps(id, caption, sort_order) VALUES ('VIL', 'Посёлок', 0), ('NET', 'Сети', 1);
INSERT INTO tavra_layers(id, map_id, caption, sort_order) VALUES
    ('HOUSES', 'VIL', 'Дома', 0), ('ROADS', 'VIL', 'Дороги', 1),
    ('EMPTY', 'VIL', 'Пустой слой', 2), ('PIPES', 'NET', 'Трубы', 0);
INSERT INTO tavra_sem_tables(id, layer_id, kind, table_name, caption, flags, sort_order) VALUES
    ('H_MAIN', 'HOUSES', 0, 'houses', 'Дома', 1, 0),
    ('H_EXTRA', 'HOUSES', 2, 'Дома_доп',
     'Дополнительные сведения о жилых домах посёлка и их отделке фасадов (2024)', 7, 1),
    ('R_MAIN', 'ROADS', 0, 'roads', 'Дороги', 1, 0),
    ('P_MAIN', 'PIPES', 0, 'pipes', 'Трубы', 0, 0);
CREATE TABLE houses ("ID" TEXT, "NAME" TEXT, "FLOORS" INTEGER, "AREA" REAL, "BUILT" DATE,
    "CHECKED" DATETIME, "HEATED" BOOLEAN, "PRICE" CURRENCY, "PHOTO" BLOB, "NOTE");
INSERT INTO houses VALUES
    ('H1', 'улица Ленина, 1', 2, 120.5, '1957-06-01', '2024-05-17 10:30:00', 1, 1500000.25,
     x'0102ff', NULL),
    ('H2', 'Ленинградская улица, 7', NULL, NULL, 'не указана', NULL, 0, 99, NULL, 'угловой'),
    ('H3', 'проспект Мира, 3', 5, 300.0, NULL, NULL, NULL, NULL, NULL, 42);
CREATE TABLE "Дома_доп" ("ID" TEXT, "ОТДЕЛКА" TEXT);
INSERT INTO "Дома_доп" VALUES ('H1', 'кирпич'), ('H3', 'сайдинг');
CREATE TABLE roads ("ID" TEXT, "NAME" TEXT);
INSERT INTO roads VALUES ('R1', 'улица Ленина');
CREATE TABLE pipes ("ID" TEXT, "DIAMETER" INTEGER);
INSERT INTO pipes VALUES ('P1', 200);
CREATE TABLE streets (code INTEGER, name TEXT);
INSERT INTO streets VALUES (1, 'улица Ленина'), (2, 'проспект Мира'), (NULL, 'Безымянная');
INSERT INTO tavra_objects(id, layer_id, x1, y1, x2, y2, shape) VALUES
    ('H3', 'HOUSES', 90, 20, 110, 40, NULL), ('H1', 'HOUSES', 10, 20, 30, 40, NULL),
    ('H2', 'HOUSES', 50, 20, 70, 45, NULL), ('R1', 'ROADS', 0, 0, 200, 10,
     'LINESTRING(0 5, 200 5)'), ('P1', 'PIPES', 0, 5, 200, 6, NULL);
INSERT INTO tavra_users(name, full_name) VALUES ('tester', 'Тестовый'), ('guest', NULL);
INSERT INTO tavra_user_rights(user_name, right_code) VALUES ('tester', 2), ('guest', 1);
INSERT INTO tavra_table_list(name, sort_order) VALUES ('streets', 0), ('external_list', 1);
)sql");
}

}  // namespace tavra::test
