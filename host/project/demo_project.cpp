/*
 * Builds a demo city project. A generator fills a grid of blocks with roads, parcels, buildings,
 * water pipes and hedges, together with their attribute tables, lookups, users and stored search
 * templates. It writes them into a new SQLite file or into a PostgreSQL database. One TDemoRandom
 * with a constant seed makes every random choice, so a given building count yields the same rows,
 * apart from the current user, as long as the draws keep their number and order. ReplaceProject
 * wraps the writing, and TDemoWriter::Write runs its steps in one transaction: tables first, then
 * rows, indexes, and search data last.
 */
#include "host/project/demo_project.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/project/host_environment.h"
#include "host/project/pg_connection.h"
#include "host/project/project_database.h"
#include "host/project/project_schema.h"
#include "host/project/db_transaction.h"
#include "model/template_search_data.h"
#include "platform/bitmap.h"
#include "platform/errors.h"

namespace tavra {
namespace {

// splitmix64: the same numbers with every compiler and library, unlike std distributions.
class TDemoRandom {
public:
    // The state moves by a fixed step on each Next. Every draw, direct or through Below, Between,
    // Chance or Pick, consumes exactly one value, so adding or removing a draw anywhere shifts
    // every value drawn after it.
    explicit TDemoRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be at least 1. Between includes both ends: Between(2, 4) is 2 + Below(3), which is 2,
    // 3 or 4.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Chance(40) is true when the draw below 100 lands in 0 to 39.
    bool Chance(int percent) { return Below(100) < percent; }
    // Takes the array's length from its type and spends one draw.
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

private:
    std::uint64_t state_;
};

// ---- Geometry: blocks of 8 buildings on a grid, streets between the blocks.

constexpr int kBuildingsPerBlock = 8;  // two rows of four
// One pitch is a block plus one road, 140 across and 100 up, from one road's edge to the next.
// Everything else is placed from these constants.
constexpr double kOriginX = 10000, kOriginY = 20000;
constexpr double kBlockWidth = 120, kBlockHeight = 80, kRoadWidth = 20;
constexpr double kPitchX = kBlockWidth + kRoadWidth, kPitchY = kBlockHeight + kRoadWidth;

struct TCityGrid {
    int blocks = 0;
    int columns = 0;  // blocks per row
    int rows = 0;

    // For 100 buildings: blocks = 107 / 8 = 13, columns = ceil(sqrt 13) = 4, rows = 16 / 4 = 4.
    // The last row is then only partly filled.
    explicit TCityGrid(int buildings) {
        blocks = (buildings + kBuildingsPerBlock - 1) / kBuildingsPerBlock;
        columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(blocks)))));
        rows = (blocks + columns - 1) / columns;
    }
    // There is one road more than there are blocks on each axis. With 4 columns the width is 4 ×
    // 140 + 20 = 580.
    double Width() const { return columns * kPitchX + kRoadWidth; }
    double Height() const { return rows * kPitchY + kRoadWidth; }
};

// ---- Street names: genitive names go after the kind ("улица Ленина"), adjectives before it
// in the kind's gender ("Садовый переулок").

enum TGender { kFeminine, kMasculine, kNeuter };

struct TStreetKind {
    const char* name;
    TGender gender;
};

constexpr TStreetKind kStreetKinds[] = {
    {"улица", kFeminine},    {"проспект", kMasculine},  {"переулок", kMasculine},
    {"бульвар", kMasculine}, {"проезд", kMasculine},    {"шоссе", kNeuter},
    {"площадь", kFeminine},  {"набережная", kFeminine}, {"тупик", kMasculine},
};

constexpr const char* kGenitiveStems[] = {
    "Ленина",     "Мира",        "Гагарина",    "Пушкина",     "Кирова",      "Чехова",
    "Горького",   "Лермонтова",  "Маяковского", "Победы",      "Калинина",    "Фрунзе",
    "Куйбышева",  "Свердлова",   "Чапаева",     "Жукова",      "Суворова",    "Кутузова",
    "Ломоносова", "Менделеева",  "Некрасова",   "Толстого",    "Тургенева",   "Гоголя",
    "Крылова",    "Островского", "Герцена",     "Белинского",  "Королёва",    "Циолковского",
    "Шолохова",   "Есенина",     "Блока",       "Пирогова",    "Павлова",     "Мичурина",
    "Тимирязева", "Строителей",  "Космонавтов", "Энтузиастов", "Металлургов", "Октября",
    "Дружбы",     "Труда",       "Декабристов", "Челюскинцев", "Ватутина",    "Гастелло",
};

struct TAdjective {
    // Indexed by TGender, whose order is the same as the forms'.
    const char* forms[3];  // feminine, masculine, neuter
};

constexpr TAdjective kAdjectiveStems[] = {
    {{"Садовая", "Садовый", "Садовое"}},
    {{"Лесная", "Лесной", "Лесное"}},
    {{"Школьная", "Школьный", "Школьное"}},
    {{"Новая", "Новый", "Новое"}},
    {{"Речная", "Речной", "Речное"}},
    {{"Молодёжная", "Молодёжный", "Молодёжное"}},
    {{"Центральная", "Центральный", "Центральное"}},
    {{"Заводская", "Заводской", "Заводское"}},
    {{"Полевая", "Полевой", "Полевое"}},
    {{"Советская", "Советский", "Советское"}},
    {{"Зелёная", "Зелёный", "Зелёное"}},
    {{"Луговая", "Луговой", "Луговое"}},
    {{"Солнечная", "Солнечный", "Солнечное"}},
    {{"Северная", "Северный", "Северное"}},
    {{"Южная", "Южный", "Южное"}},
    {{"Вокзальная", "Вокзальный", "Вокзальное"}},
    {{"Рабочая", "Рабочий", "Рабочее"}},
    {{"Почтовая", "Почтовый", "Почтовое"}},
    {{"Береговая", "Береговой", "Береговое"}},
    {{"Трудовая", "Трудовой", "Трудовое"}},
};

struct TStreet {
    bool hasCode = true;
    int code = 0;
    std::string name;
    std::string kind;
};

// A stem below the genitive count goes after the kind. A larger one indexes the adjectives in the
// kind's gender, placed before the kind, with an ordinal when number is positive. The first
// adjective with the first, feminine, kind and number 2 gives "2-я", then the adjective, then the
// kind.
std::string StreetName(const TStreetKind& kind, int stem, int number) {
    const int genitives = static_cast<int>(std::size(kGenitiveStems));
    if (stem < genitives) return std::string(kind.name) + " " + kGenitiveStems[stem];
    std::string name = kAdjectiveStems[stem - genitives].forms[kind.gender];
    if (number > 0)
        name = std::to_string(number) + (kind.gender == kFeminine ? "-я " : "-й ") + name;
    return name + " " + kind.name;
}

// Returns the first kind, in table order, whose name occurs anywhere in the street name, and an
// empty string when none does.
std::string KindOf(const std::string& streetName) {
    for (const auto& kind : kStreetKinds)
        if (streetName.find(kind.name) != std::string::npos) return kind.name;
    return {};
}

// A few hundred streets: some fixed ones first (tests and the README use them), the rest a
// shuffled choice of every kind and stem; then names that occur twice under two codes and a
// few rows without a code.
std::vector<TStreet> MakeStreets(TDemoRandom& random) {
    // The fixed names come first, so they get the codes 1 to 6 whatever the shuffle does.
    std::vector<std::string> names = {"улица Ленина",   "проспект Мира",  "Садовая улица",
                                      "улица Гагарина", "Новый переулок", "набережная Победы"};
    std::vector<std::string> pool;
    // 48 genitive and 20 adjective stems with 9 kinds give 612 plain names. The loop below adds
    // six with ordinals 1 to 3, which makes 618 distinct names.
    const int stems = static_cast<int>(std::size(kGenitiveStems) + std::size(kAdjectiveStems));
    for (const auto& kind : kStreetKinds)
        for (int stem = 0; stem < stems; ++stem) pool.push_back(StreetName(kind, stem, 0));
    for (int n = 1; n <= 3; ++n) {
        pool.push_back(StreetName(kStreetKinds[0], static_cast<int>(std::size(kGenitiveStems)), n));
        pool.push_back(
            StreetName(kStreetKinds[2], static_cast<int>(std::size(kGenitiveStems)) + 3, n));
    }
    // A Fisher–Yates shuffle that spends one draw for each position from the end down to 1.
    for (std::size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[static_cast<std::size_t>(random.Below(static_cast<int>(i)))]);
    for (const auto& name : pool) {
        // The fixed six are also in the pool and are skipped as duplicates. The pool holds far
        // more than enough, so names always reaches exactly 320.
        if (names.size() >= 320) break;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::vector<TStreet> streets;
    // A street's code is its position plus 1, so the codes run from 1 to 320.
    for (std::size_t i = 0; i < names.size(); ++i)
        streets.push_back({true, static_cast<int>(i) + 1, names[i], KindOf(names[i])});
    // The same name under a second code, as after a merger of two districts.
    const std::size_t unique = streets.size();
    // Twelve twins get the codes 1001 to 1012. The first twin always repeats street 0, so that
    // name carries both code 1 and code 1001.
    for (int i = 0; i < 12; ++i) {
        TStreet twin =
            streets[i == 0 ? 0 : static_cast<std::size_t>(random.Below(static_cast<int>(unique)))];
        twin.code = 1001 + i;
        streets.push_back(twin);
    }
    // The codeless rows are appended last, and LineStreet leaves the last three out. The third one
    // repeats a name that also has a code. In all there are 335 rows.
    for (const char* name : {"улица Проектируемая", "проезд Без названия", "улица Ленина"})
        streets.push_back({false, 0, name, KindOf(name)});
    return streets;
}

// ---- Attribute values.

constexpr const char* kWalls[] = {
    "кирпич",
    "кирпич силикатный",
    "панель железобетонная",
    "монолитный железобетон",
    "дерево (брус)",
    "газобетонный блок",
    "шлакоблок",
    "КИРПИЧ",
    "каркас металлический; сэндвич-панели",
};
constexpr const char* kNotes[] = {
    "Объект культурного наследия регионального значения",
    "Аварийный дом, расселение до 2027 года",
    "Пристроенный магазин «Продукты»",
    "Капитальный ремонт кровли — 2019 г.",
    "Мансардный этаж",
    "Памятник архитектуры; охраняется государством",
    "Во дворе — детская площадка",
    "Требуется обследование фундамента",
};
constexpr const char* kConditions[] = {"Хорошее", "Удовлетворительное", "Неудовлетворительное",
                                       "Ветхое", "Аварийное"};
constexpr const char* kSurfaces[] = {"асфальт", "асфальтобетон", "брусчатка", "щебень", "грунт"};
constexpr const char* kContractors[] = {"ООО «Дорстрой»", "АО «Городские дороги»",
                                        "МУП «Благоустройство»", "ООО «Асфальт-Сервис»"};
constexpr const char* kLandUses[] = {
    "Под многоквартирную жилую застройку",
    "Для индивидуального жилищного строительства",
    "Под объекты торговли",
    "Под объекты образования",
    "Земли общего пользования",
    "Под производственные объекты",
};
constexpr const char* kSurnames[] = {"Иванов", "Петров",   "Смирнов",  "Кузнецов", "Соколов",
                                     "Попов",  "Лебедев",  "Козлов",   "Новиков",  "Морозов",
                                     "Волков", "Соловьёв", "Васильев", "Зайцев",   "Павлов"};
constexpr const char* kFirstNames[] = {"Иван",   "Пётр",    "Алексей", "Сергей",   "Николай",
                                       "Андрей", "Дмитрий", "Михаил",  "Владимир", "Юрий"};
constexpr const char* kPatronymics[] = {"Иванович",  "Петрович",     "Сергеевич", "Николаевич",
                                        "Андреевич", "Владимирович", "Михайлович"};
constexpr const char* kCompanies[] = {"ООО «Северный ветер»",         "АО «Уралстройинвест»",
                                      "Администрация города",         "ООО «Торговый дом „Садко“»",
                                      "ЗАО «Городская недвижимость»", "МБОУ «Школа № 12»"};
constexpr const char* kPipeMaterials[] = {"сталь", "чугун", "полиэтилен", "ПВХ"};

// Zero-padded year, month and day joined by hyphens. The buffer holds any values with four digits
// or fewer.
std::string IsoDate(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The day never goes past 28, so every month has it.
std::string RandomDate(TDemoRandom& random, int fromYear, int toYear) {
    return IsoDate(random.Between(fromYear, toYear), random.Between(1, 12), random.Between(1, 28));
}

// ObjectId("BLD", 42) gives "BLD-0000042".
std::string ObjectId(const char* prefix, int number) {
    char text[24];
    std::snprintf(text, sizeof text, "%s-%07d", prefix, number);
    return text;
}

std::string FemaleForm(const std::string& male) {
    // Russian surnames in -ов/-ев/-ин take -а; Соловьёв too.
    return male + "а";
}

// Two people in five are women. A woman's surname gets "а", her first name comes from her own
// list, and the final "ич" of the patronymic is replaced by "на". Either way the name costs four
// draws.
std::string PersonName(TDemoRandom& random) {
    const bool female = random.Chance(40);
    const std::string surname = random.Pick(kSurnames);
    if (!female) return surname + " " + random.Pick(kFirstNames) + " " + random.Pick(kPatronymics);
    constexpr const char* kFemaleNames[] = {"Анна",  "Мария",   "Елена",
                                            "Ольга", "Татьяна", "Наталья"};
    std::string patronymic = random.Pick(kPatronymics);
    patronymic.replace(patronymic.size() - std::string("ич").size(), std::string("ич").size(),
                       "на");
    return FemaleForm(surname) + " " + random.Pick(kFemaleNames) + " " + patronymic;
}

// A two-point line as well-known text, with one decimal, whatever the process's number locale
// (a window host sets the C library's to the user's, which may write a comma).
std::string LineShape(double x1, double y1, double x2, double y2) {
    // An example: LineShape(10000, 20010, 10580, 20010) gives "LINESTRING(10000.0 20010.0, 10580.0
    // 20010.0)". ParseWkt reads this form back.
    std::string s = "LINESTRING(";
    const auto add = [&s](double v, const char* after) {
        char buf[32];
        // to_chars ignores the locale and always writes a point. Fixed format with one digit keeps
        // large map coordinates out of exponent form.
        const std::to_chars_result r =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
        s.append(buf, r.ptr);
        s += after;
    };
    add(x1, " ");
    add(y1, ", ");
    add(x2, " ");
    add(y2, ")");
    return s;
}

// A stand-in for a photo of the building: a few bytes that differ per building.
std::vector<std::uint8_t> PhotoBytes(const std::string& id) {
    // Built byte by byte: GCC 12 at -O2 takes inserting ranges here for an overflow.
    std::vector<std::uint8_t> bytes;
    // The reservation fits exactly: four leading bytes, the id, and two trailing bytes.
    bytes.reserve(id.size() + 6);
    for (const std::uint8_t b : {0xFF, 0xD8, 0xFF, 0xE0}) bytes.push_back(b);
    for (const char c : id) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

// ---- Writing.

// Binds a text, or NULL for an empty one.
void BindTextOrNull(TDbStatement& s, int index, const std::string& text) {
    if (text.empty())
        s.BindNull(index);
    else
        s.Bind(index, std::string_view(text));
}

// SQLite takes any type name; a server needs its own. Domains keep the names that carry a
// type code of their own (the host reports a column's declared name), and REAL, a single float
// on a server, becomes the double it is in SQLite. The key column is id: add-ons name it
// unquoted, which a server folds to lower case.
constexpr const char* kServerTypes = R"sql(
CREATE DOMAIN currency AS DOUBLE PRECISION;
CREATE DOMAIN datetime AS TIMESTAMP(0);
CREATE DOMAIN blob AS BYTEA;
)sql";

// Only this exact spelling is rewritten by ForServer. Every key column in CreateTables is written
// this way.
constexpr std::string_view kKeyColumn = "\"ID\" TEXT NOT NULL";

}  // namespace

// Must run before the table DDL, which names currency, datetime and blob as types. An unquoted
// name folds to lower case and so resolves to these domains.
void CreateServerColumnTypes(TDbConnection& db) { db.Exec(kServerTypes); }

// Rewrites SQLite DDL for PostgreSQL. "\"ID\" TEXT NOT NULL" becomes "id TEXT NOT NULL", and
// "\"AREA\" REAL," becomes "\"AREA\" DOUBLE PRECISION,". Other quoted names keep their upper case.
std::string ForServer(std::string ddl) {
    // Replaces the four characters of the quoted "ID" with id. The search goes on past the match.
    for (std::size_t at = ddl.find(kKeyColumn); at != std::string::npos;
         at = ddl.find(kKeyColumn, at + 1))
        ddl.replace(at, 4, "id");
    for (std::size_t at = ddl.find(" REAL"); at != std::string::npos;
         at = ddl.find(" REAL", at + 1)) {
        // The character after " REAL" must end the word, and the end of the text counts as a
        // blank. This way a longer name that merely begins with REAL stays as it is.
        const char after = at + 5 < ddl.size() ? ddl[at + 5] : ' ';
        if (after == ',' || after == ')' || after == ' ' || after == '\n')
            ddl.replace(at + 1, 4, "DOUBLE PRECISION");
    }
    return ddl;
}

namespace {

class TDemoWriter {
public:
    // Every writer starts from the same seed, so equal building counts draw equal sequences.
    TDemoWriter(TDbConnection& db, int buildings)
        : db_(db),
          grid_(buildings),
          buildings_(buildings),
          random_(20261212) {}

    // The steps depend on their order. The catalogue's layer and semantic-table ids must exist
    // before objects and search links refer to them. WriteLookups fills streets_, which roads,
    // addresses and parcels read. Indexes are built once the rows are in.
    TDemoSummary Write() {
        // An exception from any step leaves the transaction uncommitted, and it rolls back. On a
        // server ReplaceProject already holds a transaction, so this one is a savepoint inside it.
        TDbTransaction transaction(db_);
        CreateTables();
        WriteCatalogue();
        WriteLookups();
        WriteRoads();
        WriteBlocks();
        WritePipes();
        WriteGreenery();
        WriteUsers();
        CreateIndexes();
        WriteSearchData();
        transaction.Commit();
        // WriteBlocks writes exactly the requested number of buildings, so the count can be taken
        // as it was asked.
        summary_.Buildings = buildings_;
        return summary_;
    }

private:
    // Written in SQLite's types. Each semantic table is keyed by a text "ID" and has its own name
    // for every column. On a server the text is rewritten by ForServer below.
    void CreateTables() {
        std::string ddl = R"sql(
CREATE TABLE streets (code INTEGER, name TEXT NOT NULL, kind TEXT);
CREATE TABLE building_types (type_code INTEGER, type_name TEXT NOT NULL);
CREATE TABLE buildings ("ID" TEXT NOT NULL, "TYPE_CODE" INTEGER, "FLOORS" INTEGER,
    "BUILT" DATE, "WALLS" VARCHAR(60), "AREA" REAL, "NOTE" TEXT);
CREATE TABLE building_addresses ("ID" TEXT NOT NULL, "STREET_CODE" INTEGER,
    "HOUSE" VARCHAR(10), "BLOCK" VARCHAR(10), "POSTCODE" CHAR(6));
CREATE TABLE building_tech ("ID" TEXT NOT NULL, "CONDITION" VARCHAR(30),
    "INSPECTED" DATETIME, "HEATING" BOOLEAN, "CADASTRAL_VALUE" CURRENCY, "PHOTO" BLOB);
CREATE TABLE roads ("ID" TEXT NOT NULL, "STREET_CODE" INTEGER, "NAME" VARCHAR(80),
    "LANES" SMALLINT, "SURFACE" VARCHAR(30), "LENGTH_M" REAL);
CREATE TABLE road_repairs ("ID" TEXT NOT NULL, "REPAIRED" DATE, "CONTRACTOR" VARCHAR(80),
    "COST" CURRENCY);
CREATE TABLE parcels ("ID" TEXT NOT NULL, "CAD_NUM" VARCHAR(30), "AREA" REAL,
    "LAND_USE" TEXT, "STREET_CODE" INTEGER, "HOUSE" VARCHAR(10));
CREATE TABLE parcel_owners ("ID" TEXT NOT NULL, "OWNER_NAME" TEXT, "OWNER_KIND" VARCHAR(40),
    "SINCE" DATE);
CREATE TABLE water_pipes ("ID" TEXT NOT NULL, "DIAMETER" INTEGER, "MATERIAL" VARCHAR(30),
    "LAID" DATE);
)sql";
        // The domains must exist before the tables that use them are created.
        if (db_.Backend() == TDbBackend::Postgres) {
            CreateServerColumnTypes(db_);
            ddl = ForServer(ddl);
        }
        db_.Exec(ddl);
    }

    // These ids have to match those used later: AddObject's layer ids, such as ROADS, and Link's
    // semantic-table ids, such as BLD_ADDR. flags is 1 for the first table of each layer and 0 for
    // the rest.
    void WriteCatalogue() {
        db_.Exec(R"sql(
INSERT INTO tavra_maps(id, caption, sort_order) VALUES
    ('CITY', 'Город', 0), ('UTILITIES', 'Инженерные сети', 1);
INSERT INTO tavra_layers(id, map_id, caption, sort_order) VALUES
    ('BUILDINGS', 'CITY', 'Здания', 0), ('ROADS', 'CITY', 'Дороги', 1),
    ('PARCELS', 'CITY', 'Участки', 2), ('GREENERY', 'CITY', 'Зелёные насаждения', 3),
    ('WATER', 'UTILITIES', 'Водопровод', 0);
INSERT INTO tavra_sem_tables(id, layer_id, kind, table_name, caption, flags, sort_order) VALUES
    ('BLD_MAIN', 'BUILDINGS', 0, 'buildings', 'Здания: основные сведения', 1, 0),
    ('BLD_ADDR', 'BUILDINGS', 1, 'building_addresses', 'Адреса зданий', 0, 1),
    ('BLD_TECH', 'BUILDINGS', 2, 'building_tech', 'Техническое состояние зданий', 0, 2),
    ('RD_MAIN', 'ROADS', 0, 'roads', 'Дороги', 1, 0),
    ('RD_REPAIR', 'ROADS', 3, 'road_repairs', 'Ремонты дорог', 0, 1),
    ('PRC_MAIN', 'PARCELS', 0, 'parcels', 'Земельные участки', 1, 0),
    ('PRC_OWNER', 'PARCELS', 1, 'parcel_owners', 'Правообладатели участков', 0, 1),
    ('WATER_MAIN', 'WATER', 0, 'water_pipes', 'Участки водопровода', 1, 0);
INSERT INTO tavra_table_list(name, sort_order) VALUES ('streets', 0), ('building_types', 1);
)sql");
    }

    // The streets lookup includes duplicate names and codeless rows. The building types likewise
    // have type 12 repeating type 1's name and one row whose code is NULL.
    void WriteLookups() {
        streets_ = MakeStreets(random_);
        auto s = db_.Prepare("INSERT INTO streets(code, name, kind) VALUES (?, ?, ?)");
        for (const auto& street : streets_) {
            // Codeless streets bind NULL rather than 0.
            if (street.hasCode)
                s.Bind(1, std::int64_t{street.code});
            else
                s.BindNull(1);
            s.Bind(2, street.name).Bind(3, street.kind);
            s.Run();
        }
        summary_.Streets = static_cast<int>(streets_.size());
        db_.Exec(R"sql(
INSERT INTO building_types(type_code, type_name) VALUES
    (1, 'Жилой многоквартирный дом'), (2, 'Индивидуальный жилой дом'),
    (3, 'Административное здание'), (4, 'Школа'), (5, 'Детский сад'), (6, 'Больница'),
    (7, 'Магазин'), (8, 'Склад'), (9, 'Гараж'), (10, 'Производственное здание'),
    (11, 'Храм'), (12, 'Жилой многоквартирный дом'), (NULL, 'Прочее');
)sql");
    }

    // The street of a grid line: horizontal lines first, then vertical ones.
    const TStreet& LineStreet(bool horizontal, int line) const {
        const int count = static_cast<int>(streets_.size()) - 3;  // rows without a code last
        const int index = horizontal ? line : grid_.rows + 1 + line;
        return streets_[static_cast<std::size_t>(index % count)];
    }

    // objects_ must already be prepared by PrepareObjects. An empty shape is stored as NULL, which
    // leaves only the box from x1,y1 to x2,y2.
    void AddObject(const std::string& id, const char* layer, double x1, double y1, double x2,
                   double y2, const std::string& shape) {
        objects_.Bind(1, id).Bind(2, std::string_view(layer));
        objects_.Bind(3, x1).Bind(4, y1).Bind(5, x2).Bind(6, y2);
        BindTextOrNull(objects_, 7, shape);
        objects_.Run();
    }

    // Prepared once and reused by every writer of objects, so they can run in any order. Run
    // resets it between rows.
    void PrepareObjects() {
        if (!objects_)
            objects_ = db_.Prepare(
                "INSERT INTO tavra_objects(id, layer_id, x1, y1, x2, y2, shape) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)");
    }

    // Ids run on from horizontal to vertical roads. With a 4 by 4 grid, RD-0000001 to RD-0000005
    // are horizontal and RD-0000006 to RD-0000010 vertical.
    void WriteRoads() {
        PrepareObjects();
        auto road = db_.Prepare("INSERT INTO roads VALUES (?, ?, ?, ?, ?, ?)");
        auto repair = db_.Prepare("INSERT INTO road_repairs VALUES (?, ?, ?, ?)");
        int number = 0;
        // Pass 0 draws one road per row boundary, rows + 1 of them, and pass 1 one road per column
        // boundary.
        for (int pass = 0; pass < 2; ++pass) {
            const bool horizontal = pass == 0;
            const int lines = horizontal ? grid_.rows + 1 : grid_.columns + 1;
            for (int line = 0; line < lines; ++line) {
                const std::string id = ObjectId("RD", ++number);
                double x1 = kOriginX, y1 = kOriginY, x2 = 0, y2 = 0;
                if (horizontal) {
                    y1 += line * kPitchY;
                    x2 = x1 + grid_.Width();
                    y2 = y1 + kRoadWidth;
                } else {
                    x1 += line * kPitchX;
                    x2 = x1 + kRoadWidth;
                    y2 = y1 + grid_.Height();
                }
                const std::string shape =
                    LineShape(horizontal ? x1 : (x1 + x2) / 2, horizontal ? (y1 + y2) / 2 : y1,
                              horizontal ? x2 : (x1 + x2) / 2, horizontal ? (y1 + y2) / 2 : y2);
                AddObject(id, "ROADS", x1, y1, x2, y2, shape);
                const TStreet& street = LineStreet(horizontal, line);
                road.Bind(1, id).Bind(2, std::int64_t{street.code}).Bind(3, street.name);
                // A проспект gets 6 lanes without drawing. Every other kind spends one draw on 2
                // to 4 lanes.
                road.Bind(4, std::int64_t{street.kind == "проспект" ? 6 : random_.Between(2, 4)});
                road.Bind(5, std::string_view(random_.Pick(kSurfaces)));
                // The length is rounded to tenths and equals the road's full span: Width for a
                // horizontal road, Height for a vertical one.
                road.Bind(6, std::round((horizontal ? x2 - x1 : y2 - y1) * 10) / 10);
                road.Run();
                // Each road gets zero, one or two repair rows.
                for (int r = random_.Below(3); r > 0; --r) {
                    repair.Bind(1, id).Bind(2, RandomDate(random_, 2005, 2025));
                    repair.Bind(3, std::string_view(random_.Pick(kContractors)));
                    // Between(150, 9000) of 150 gives a cost of 150000.5.
                    repair.Bind(4, random_.Between(150, 9000) * 1000.0 + 0.5);
                    repair.Run();
                }
            }
        }
        summary_.Roads = number;
    }

    // Writes each block's parcel, then up to eight buildings in two rows of four. Only the last
    // block may hold fewer.
    void WriteBlocks() {
        PrepareObjects();
        auto building = db_.Prepare("INSERT INTO buildings VALUES (?, ?, ?, ?, ?, ?, ?)");
        auto address = db_.Prepare("INSERT INTO building_addresses VALUES (?, ?, ?, ?, ?)");
        auto tech = db_.Prepare("INSERT INTO building_tech VALUES (?, ?, ?, ?, ?, ?)");
        auto parcel = db_.Prepare("INSERT INTO parcels VALUES (?, ?, ?, ?, ?, ?)");
        auto owner = db_.Prepare("INSERT INTO parcel_owners VALUES (?, ?, ?, ?)");
        int number = 0;
        for (int block = 0; block < grid_.blocks; ++block) {
            // Blocks fill rows left to right: with 4 columns, block 5 is bx 1, by 1.
            const int bx = block % grid_.columns, by = block / grid_.columns;
            const double left = kOriginX + bx * kPitchX + kRoadWidth;
            const double top = kOriginY + by * kPitchY + kRoadWidth;
            const std::string parcelId = ObjectId("PRC", block + 1);
            AddObject(parcelId, "PARCELS", left, top, left + kBlockWidth, top + kBlockHeight, {});
            WriteParcel(parcel, owner, parcelId, block, bx, by);
            // Stops at the requested count even in mid-block, so the building ids run from
            // BLD-0000001 to the count with no gaps.
            for (int cell = 0; cell < kBuildingsPerBlock && number < buildings_; ++cell) {
                const int row = cell / 4, column = cell % 4;
                const double w = random_.Between(16, 26), h = random_.Between(18, 32);
                // Each building is centred in its 30-unit slot, since four slots span the 120-unit
                // block. With w = 20 and column 2, x1 is left + 65.
                const double x1 = left + column * 30 + (30 - w) / 2;
                // Row 0 sits 4 units inside the block's top edge and row 1 4 units inside its
                // bottom edge. Heights range from 18 to 32, so the rows never overlap.
                const double y1 = row == 0 ? top + 4 : top + kBlockHeight - 4 - h;
                const std::string id = ObjectId("BLD", ++number);
                AddObject(id, "BUILDINGS", x1, y1, x1 + w, y1 + h, {});
                WriteBuilding(building, tech, id, w * h);
                WriteAddresses(address, id, bx, by, row, column);
            }
        }
        summary_.Parcels = grid_.blocks;
    }

    void WriteBuilding(TDbStatement& building, TDbStatement& tech, const std::string& id,
                       double footprint) {
        const int roll = random_.Below(100);
        // Types are split 55 % type 1, 15 % type 2, 3 % type 12, and the remaining 27 % spread
        // over 3 to 11. The inner Between is drawn only in that last case.
        int type = roll < 55 ? 1 : roll < 70 ? 2 : roll < 73 ? 12 : random_.Between(3, 11);
        int floors = 1;
        if (type == 1 || type == 12) {
            // Values repeat to weight them: 5 floors comes up 3 times in 13, and 9 floors 2 times
            // in 13.
            constexpr int kTypical[] = {2, 3, 5, 5, 5, 9, 9, 10, 12, 14, 16, 17, 25};
            floors = random_.Pick(kTypical);
        } else if (type == 2) {
            floors = random_.Between(1, 3);
        } else {
            floors = random_.Between(1, 5);
        }
        building.Bind(1, id);
        // Each Chance always costs a draw. The value's own draw, the Pick or the date, happens
        // only when the value is written.
        if (random_.Chance(2))
            building.BindNull(2);
        else
            building.Bind(2, std::int64_t{type});
        building.Bind(3, std::int64_t{floors});
        if (random_.Chance(5))
            building.BindNull(4);
        else
            building.Bind(4, RandomDate(random_, type == 1 ? 1930 : 1890, 2024));
        if (random_.Chance(3))
            building.BindNull(5);
        else
            building.Bind(5, std::string_view(random_.Pick(kWalls)));
        // A floor area of 85 % of footprint times floors, rounded to tenths. A 20 by 25 footprint
        // with 5 floors gives 2125.0.
        building.Bind(6, std::round(footprint * floors * 0.85 * 10) / 10);
        if (random_.Chance(10))
            building.Bind(7, std::string_view(random_.Pick(kNotes)));
        else
            building.BindNull(7);
        building.Run();
        // About 60 % of buildings get a technical row. The rest have none at all.
        if (random_.Chance(60)) {
            tech.Bind(1, id).Bind(2, std::string_view(random_.Pick(kConditions)));
            char inspected[32];
            // Written as date and time: hours 8 to 17, minutes 0, 15, 30 or 45, and seconds always
            // 00.
            std::snprintf(inspected, sizeof inspected, "%s %02d:%02d:00",
                          RandomDate(random_, 2015, 2026).c_str(), random_.Between(8, 17),
                          random_.Between(0, 3) * 15);
            tech.Bind(3, std::string_view(inspected));
            // A draw of 0 (one in ten) gives NULL, 1 or 2 gives 0 (no heating), and 3 to 9 gives
            // 1.
            const int heating = random_.Below(10);
            if (heating == 0)
                tech.BindNull(4);
            else
                tech.Bind(4, std::int64_t{heating > 2 ? 1 : 0});
            // Whole thousands plus cents from 0.00 to 0.99, such as 500000.37.
            tech.Bind(5, random_.Between(500, 90000) * 1000.0 + random_.Below(100) / 100.0);
            // A photo for every tenth inspection; counted, not drawn, so that the random
            // numbers of everything written after it stay the same.
            if (++techRows_ % 10 == 1)
                tech.BindBlob(6, PhotoBytes(id));
            else
                tech.BindNull(6);
            tech.Run();
        }
    }

    void WriteAddresses(TDbStatement& address, const std::string& id, int bx, int by, int row,
                        int column) {
        // This Chance is the first draw for each address, so skipped buildings still use up
        // exactly one draw.
        if (random_.Chance(1)) return;  // an unregistered building: no address row at all
        // Row 0 faces the street above the block (even numbers), row 1 the one below (odd).
        const TStreet& street = LineStreet(true, by + row);
        // Counts slots along the street across all blocks to the left: bx 1, column 2 gives along
        // 6.
        const int along = bx * 4 + column;
        // With along 6, row 0 gets house 14 on one side of the street and row 1 gets house 13 on
        // the other.
        std::string house = std::to_string(row == 0 ? 2 * along + 2 : 2 * along + 1);
        if (random_.Chance(5)) house += random_.Chance(50) ? "а" : "б";
        WriteAddress(address, id, street, house, by);
        // Corner houses sometimes also carry the number of the crossing street.
        if ((column == 0 || column == 3) && random_.Chance(30)) {
            // Column 0 takes the vertical street on the block's left and column 3 the one on its
            // right. The house number is then 2 × (by × 2 + row) + 1, so by 1, row 1 gives 7.
            const TStreet& crossing = LineStreet(false, column == 0 ? bx : bx + 1);
            WriteAddress(address, id, crossing, std::to_string(2 * (by * 2 + row) + 1), by);
        }
    }

    void WriteAddress(TDbStatement& address, const std::string& id, const TStreet& street,
                      const std::string& house, int by) {
        address.Bind(1, id).Bind(2, std::int64_t{street.code}).Bind(3, house);
        if (random_.Chance(10))
            address.Bind(4, std::string("к") + std::to_string(random_.Between(1, 3)));
        else
            address.BindNull(4);
        // The postcode changes once every ten block rows: by 23 gives 620021.
        address.Bind(5, std::to_string(620000 + (by / 10) % 100 * 10 + 1));
        address.Run();
    }

    void WriteParcel(TDbStatement& parcel, TDbStatement& owner, const std::string& id,
                     int block, int bx, int by) {
        char cadastral[40];
        // An example: by 2, bx 3, block 11 gives "66:41:0100200:12".
        std::snprintf(cadastral, sizeof cadastral, "66:41:%07d:%d", 100000 + by * 100 + bx / 50,
                      block + 1);
        const TStreet& street = LineStreet(true, by);
        parcel.Bind(1, id).Bind(2, std::string_view(cadastral));
        // The full 120 × 80 = 9600 less up to 399.
        parcel.Bind(3, kBlockWidth * kBlockHeight - random_.Below(400));
        parcel.Bind(4, std::string_view(random_.Pick(kLandUses)));
        parcel.Bind(5, std::int64_t{street.code}).Bind(6, std::to_string(bx * 8 + 2));
        parcel.Run();
        // 5 % of parcels have no owner. Of the rest, 20 % have two and the others one. The second
        // Chance is drawn only when the first fails.
        const int owners = random_.Chance(5) ? 0 : random_.Chance(20) ? 2 : 1;
        for (int i = 0; i < owners; ++i) {
            const bool company = random_.Chance(35);
            owner.Bind(1, id);
            owner.Bind(2, company ? std::string(random_.Pick(kCompanies)) : PersonName(random_));
            owner.Bind(3, std::string_view(company ? "юридическое лицо" : "физическое лицо"));
            if (random_.Chance(4))
                owner.BindNull(4);
            else
                owner.Bind(4, RandomDate(random_, 1992, 2026));
            owner.Run();
        }
    }

    void WritePipes() {
        PrepareObjects();
        auto pipe = db_.Prepare("INSERT INTO water_pipes VALUES (?, ?, ?, ?)");
        // One pipe per horizontal road, rows + 1 in all.
        for (int line = 0; line <= grid_.rows; ++line) {
            const std::string id = ObjectId("WTR", line + 1);
            const double y = kOriginY + line * kPitchY + kRoadWidth / 2 + 3;
            const std::string shape = LineShape(kOriginX, y, kOriginX + grid_.Width(), y);
            AddObject(id, "WATER", kOriginX, y - 1, kOriginX + grid_.Width(), y + 1, shape);
            constexpr int kDiameters[] = {100, 150, 200, 300, 400};
            pipe.Bind(1, id).Bind(2, std::int64_t{random_.Pick(kDiameters)});
            pipe.Bind(3, std::string_view(random_.Pick(kPipeMaterials)));
            pipe.Bind(4, RandomDate(random_, 1955, 2022));
            pipe.Run();
        }
        summary_.Pipes = grid_.rows + 1;
    }

    // Hedges between the two rows of buildings of every fourth block: a layer with objects but
    // no semantic tables. Drawn from the grid alone, without random numbers.
    void WriteGreenery() {
        // No semantic table names GREENERY, and none is written for it.
        PrepareObjects();
        int number = 0;
        // Blocks 0, 4, 8 and so on get a hedge: 13 blocks give 4 hedges. It is inset 6 units from
        // each side edge and sits at half the block's height.
        for (int block = 0; block < grid_.blocks; block += 4) {
            const int bx = block % grid_.columns, by = block / grid_.columns;
            const double left = kOriginX + bx * kPitchX + kRoadWidth + 6;
            const double right = left + kBlockWidth - 12;
            const double middle = kOriginY + by * kPitchY + kRoadWidth + kBlockHeight / 2;
            const std::string shape = LineShape(left, middle, right, middle);
            AddObject(ObjectId("GRN", ++number), "GREENERY", left, middle - 2, right, middle + 2,
                      shape);
        }
        summary_.Greenery = number;
    }

    // On a server both fixed users come without rights rows, because the rights go through roles
    // there.
    void WriteUsers() {
        db_.Exec(R"sql(
INSERT INTO tavra_users(name, full_name) VALUES
    ('admin', 'Администратор ГИС'), ('operator', 'Оператор');
INSERT INTO tavra_user_rights(user_name, right_code) VALUES ('operator', 1);
)sql");
        // Whoever makes the demo may edit its templates; on a server that is the session user,
        // who gets the right through the project's administrators' role.
        const bool server = db_.Backend() == TDbBackend::Postgres;
        // On SQLite the operating system's user name is used. On a server it is replaced by the
        // session user.
        std::string user = CurrentUserName();
        if (server) {
            auto session = db_.Prepare("SELECT session_user::text");
            session.Step();
            user = session.Text(0);
        }
        // ON CONFLICT DO NOTHING lets this run when the user is already there, for example when
        // the name is admin or operator.
        auto u = db_.Prepare("INSERT INTO tavra_users(name) VALUES (?) ON CONFLICT DO NOTHING");
        u.Bind(1, user);
        u.Run();
        if (server) {
            // The role whose members get right 2. Its name is quoted in the GRANT, as is the
            // user's.
            auto role = db_.Prepare("SELECT role_name FROM tavra_right_roles WHERE right_code = 2");
            role.Step();
            db_.Exec("GRANT " + QuoteIdentifier(role.Text(0)) + " TO " + QuoteIdentifier(user));
            return;
        }
        // Right 2 is given to admin and to the current user; operator has right 1 only.
        db_.Exec(R"sql(
INSERT INTO tavra_user_rights(user_name, right_code) VALUES ('admin', 2) ON CONFLICT DO NOTHING;
)sql");
        auto r = db_.Prepare(
            "INSERT INTO tavra_user_rights(user_name, right_code) VALUES (?, 2) "
            "ON CONFLICT DO NOTHING");
        r.Bind(1, user);
        r.Run();
    }

    void CreateIndexes() {
        // Indexes the key of each semantic table. On a server the key is the lower-case id left by
        // ForServer; in SQLite it is the quoted "ID".
        for (const char* table : {"buildings", "building_addresses", "building_tech", "roads",
                                  "road_repairs", "parcels", "parcel_owners", "water_pipes"})
            db_.Exec(std::string("CREATE INDEX ") + table + "_by_id ON " + table +
                     (db_.Backend() == TDbBackend::Postgres ? "(id)" : "(\"ID\")"));
    }

    void WriteSearchData();

    TDbConnection& db_;
    TCityGrid grid_;
    int buildings_;
    TDemoRandom random_;
    std::vector<TStreet> streets_;
    TDbStatement objects_;
    int techRows_ = 0;
    TDemoSummary summary_;
};

// ---- The search data: three templates with their usages.


ts::TTemplateUsage& AddUsage(ts::TTemplateSearchData& data, const ts::TSearchTemplate& t,
                             const char* layer) {
    // Adds one usage of template t on a layer and returns it. The reference points to the copy
    // owned by data.Usages, so it lives as long as data does.
    auto usage = std::make_unique<ts::TTemplateUsage>();
    usage->TemplateName = t.Name;
    usage->InitFromTemplate(t);
    usage->LayerId = layer;
    return *data.Usages.Add(std::move(usage));
}

// Finds the template item by its caption, then the usage's link by that item's Id, and points it
// at a semantic-table id and field from WriteCatalogue's rows. By default there are no options and
// the partial mode is pmAnywhere.
void Link(ts::TTemplateUsage& usage, const ts::TSearchTemplate& t, const char* item,
          const char* table, const char* field, std::uint16_t options = 0,
          std::uint8_t mode = ts::pmAnywhere) {
    ts::TTemplateFieldLink& link = *usage.FindLinkById(t.Items(t.IndexOfName(item)).Id);
    link.LinkTable = table;
    link.LinkField = field;
    link.Options = options;
    link.PartialMode = mode;
}

// A 16 by 15 bitmap in 24-bit colour, built from a function of each pixel's x and y.
std::unique_ptr<ts::TBitmap> Icon(std::uint32_t (*pixel)(int, int)) {
    auto icon = std::make_unique<ts::TBitmap>();
    icon->LoadFromBytes(ts::MakeBmp24(16, 15, pixel));
    return icon;
}

// Three templates and four usages. The street template is used on both buildings and parcels, so
// one search covers both layers.
void TDemoWriter::WriteSearchData() {
    using namespace ts;
    TTemplateSearchData data;
    // The stored search data is marked for administrators only.
    data.AdminOnly = true;
    constexpr auto kCaseInsensitivePartial =
        static_cast<std::uint16_t>(loCaseInsensitive | loPartialValue);

    auto address = std::make_unique<TSearchTemplate>();
    address->Name = "Адрес здания";
    // Ctrl+Shift: Ctrl with a letter alone is the desktop's (Ctrl+A selects all).
    address->ShortCut = 0x4000 | 0x2000 | 'A';
    address->MenuPath = "&Поиск\\По &адресу";
    address->ToolbarName = "Поиск по шаблону";
    address->Icon = Icon([](int x, int y) -> std::uint32_t {
        return (y > 7 - x / 2 && y > x / 2 - 1 && x > 2 && x < 13) ? 0xC03020 : 0xFFFFFF;
    });
    // Refers to the streets lookup, with its code and name columns, written by WriteLookups.
    address->AddItem("Улица", true, "streets", "code", "name");
    address->AddItem("Дом");
    address->AddItem("Корпус", false);
    address->AddItem("Индекс", false);
    const TSearchTemplate& a = *data.Templates.Add(std::move(address));

    auto described = std::make_unique<TSearchTemplate>();
    described->Name = "Здания по описанию";
    described->MenuPath = "&Поиск\\Здания по &описанию";
    described->ToolbarName = "Поиск по шаблону";
    described->Icon = Icon([](int x, int y) -> std::uint32_t {
        return (x % 5 == 0 || y % 5 == 0) ? 0x404040 : 0xE0C080;
    });
    described->AddItem("Тип здания", true, "building_types", "type_code", "type_name");
    described->AddItem("Этажность");
    described->AddItem("Материал стен");
    described->AddItem("Примечание");
    described->AddItem("Состояние");
    described->AddItem("Дата постройки", false);
    const TSearchTemplate& d = *data.Templates.Add(std::move(described));

    auto street = std::make_unique<TSearchTemplate>();
    street->Name = "Объекты на улице";
    street->ShortCut = 0x4000 | 0x2000 | 'U';
    street->MenuPath = "&Поиск\\Объекты на &улице";
    street->ToolbarName = "Поиск по шаблону";
    street->AddItem("Улица", true, "streets", "code", "name");
    street->AddItem("Номер");
    street->AddItem("Описание", false);
    const TSearchTemplate& s = *data.Templates.Add(std::move(street));

    // Each item of the address template is linked to a column of the addresses table, BLD_ADDR.
    TTemplateUsage& u1 = AddUsage(data, a, "BUILDINGS");
    Link(u1, a, "Улица", "BLD_ADDR", "STREET_CODE");
    Link(u1, a, "Дом", "BLD_ADDR", "HOUSE");
    Link(u1, a, "Корпус", "BLD_ADDR", "BLOCK");
    Link(u1, a, "Индекс", "BLD_ADDR", "POSTCODE");

    TTemplateUsage& u2 = AddUsage(data, d, "BUILDINGS");
    Link(u2, d, "Тип здания", "BLD_MAIN", "TYPE_CODE");
    // FLOORS is an INTEGER column, so a partial match on it carries the cast flag and matches from
    // the start of the value.
    Link(u2, d, "Этажность", "BLD_MAIN", "FLOORS", loPartialValue | loCastRequired, pmValueStart);
    Link(u2, d, "Материал стен", "BLD_MAIN", "WALLS", kCaseInsensitivePartial, pmWordStart);
    Link(u2, d, "Примечание", "BLD_MAIN", "NOTE", kCaseInsensitivePartial, pmAnywhere);
    Link(u2, d, "Состояние", "BLD_TECH", "CONDITION", kCaseInsensitivePartial, pmValueStart);
    Link(u2, d, "Дата постройки", "BLD_MAIN", "BUILT");

    // The same template is linked to building columns here and to parcel columns in u4.
    TTemplateUsage& u3 = AddUsage(data, s, "BUILDINGS");
    Link(u3, s, "Улица", "BLD_ADDR", "STREET_CODE");
    Link(u3, s, "Номер", "BLD_ADDR", "HOUSE", kCaseInsensitivePartial, pmValueStart);
    Link(u3, s, "Описание", "BLD_MAIN", "NOTE");

    TTemplateUsage& u4 = AddUsage(data, s, "PARCELS");
    Link(u4, s, "Улица", "PRC_MAIN", "STREET_CODE");
    Link(u4, s, "Номер", "PRC_MAIN", "HOUSE", kCaseInsensitivePartial, pmValueStart);
    Link(u4, s, "Описание", "PRC_MAIN", "LAND_USE");

    // The whole search data is saved as one blob under kSearchDataStreamName, inside the same
    // transaction as the rest.
    TMemoryStream image;
    data.SaveToStream(image);
    auto stream = db_.Prepare("INSERT INTO tavra_streams(name, data) VALUES (?, ?)");
    stream.Bind(1, std::string(kSearchDataStreamName)).BindBlob(2, image.Bytes());
    stream.Run();
}

// The temporary project being written, removed when the process is stopped by a signal; a
// signal handler may only use what it finds ready in plain memory.
char gPartPath[4096];
// Set only after gPartPath holds a complete, terminated path, so the handler never reads one half
// written.
volatile std::sig_atomic_t gPartSet = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The previous action of kStopSignals[i] is kept at the same index i.
struct sigaction gPreviousActions[std::size(kStopSignals)];

// unlink, sigaction and raise are all usable from a handler. After restoring the earlier action
// for this signal, re-raising ends or handles the process as that action decides, with the
// temporary already gone.
extern "C" void RemovePartAndStop(int signal) {
    if (gPartSet) unlink(gPartPath);
    // Only the action for the signal being handled is restored; the other two keep this handler.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (kStopSignals[i] == signal) sigaction(signal, &gPreviousActions[i], nullptr);
    raise(signal);
}

// While it lives, Ctrl+C or a kill removes the temporary before the process stops. Only a
// SIGKILL can still leave one behind, under a name no other run uses.
class TPartFileGuard {
public:
    // A path too long for the buffer installs no handler at all, and gPartSet stays 0.
    explicit TPartFileGuard(const std::string& part) {
        if (part.size() >= sizeof gPartPath) return;
        std::copy(part.begin(), part.end(), gPartPath);
        gPartPath[part.size()] = '\0';
        // Set before the handlers are installed, so a handler can never run with the path missing.
        gPartSet = 1;
        // No flags and an empty mask: the other stop signals are not blocked while the handler
        // runs.
        struct sigaction action {};
        action.sa_handler = RemovePartAndStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &action, &gPreviousActions[i]);
    }
    // Restores all three earlier actions, then clears the flag, so a later guard starts clean.
    ~TPartFileGuard() {
        if (!gPartSet) return;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &gPreviousActions[i], nullptr);
        gPartSet = 0;
    }
    TPartFileGuard(const TPartFileGuard&) = delete;
    TPartFileGuard& operator=(const TPartFileGuard&) = delete;
};

// Removes the temporary and its journal. Errors such as a missing file are ignored through ec.
void RemovePart(const std::string& part) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal"}) std::filesystem::remove(part + suffix, ec);
}

}  // namespace

// Writes a whole project with fill and puts it in place of what path held, if anything. On a
// server everything happens in one transaction. For a file it writes a temporary beside the target
// and renames it once complete.
void ReplaceProject(const std::string& path, const std::function<void(TDbConnection&)>& fill) {
    if (IsServerUri(path)) {
        // One transaction replaces whatever the database held: a failure leaves it as it was.
        auto db = TPgConnection::CreateDatabase(path);
        TDbTransaction transaction(*db);
        // The schema is dropped only when it holds tables. SET LOCAL lasts to the end of the
        // transaction and silences the notices a cascading drop would print.
        if (!db->TableNames().empty())
            db->Exec("SET LOCAL client_min_messages = warning; DROP SCHEMA public CASCADE; "
                     "CREATE SCHEMA public");
        // The project's own tables come first, so fill can insert into the catalogue.
        CreateProjectSchema(*db);
        fill(*db);
        transaction.Commit();
        return;
    }
    // A name of its own beside the target: two runs on one path never share it, and no file
    // of the user's is ever taken for it.
    std::string part = path + ".XXXXXX.part";
    // The 5 is the length of ".part", which stays at the end while the six X are replaced.
    // mkstemps creates the file exclusively, so the name belongs to this run alone.
    const int fd = mkstemps(part.data(), 5);
    if (fd < 0) throw ts::EError("Cannot write " + path + ": " + std::string(std::strerror(errno)));
    // Closed and removed straight away so that SQLite can create the file itself.
    close(fd);
    // SQLite makes the project itself; the name stays reserved only for this instant.
    unlink(part.c_str());
    // Guards the temporary from here until the function returns.
    const TPartFileGuard guard(part);
    try {
        auto project = TProjectDatabase::Create(part);
        // A file that is renamed into place only when complete needs no rollback journal.
        project->Connection().Exec(
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
        // With the journal off, a failure inside fill leaves a broken temporary, which the catch
        // removes.
        fill(project->Connection());
        // Closes the database so the file is complete before it is renamed.
        project.reset();
        // Replaces any existing file at path in one step.
        std::filesystem::rename(part, path);
    } catch (...) {
        // Any exception removes the temporary, then passes on unchanged.
        RemovePart(part);
        throw;
    }
    // Left by an earlier project of this name; they would be applied to the new file.
    std::error_code ec;
    // Done only after the rename succeeded. Failures to remove are ignored.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ec);
}

// The building count must lie within 1 to kMaxDemoBuildings, or nothing is written.
TDemoSummary WriteDemoProject(const std::string& path, int buildingCount) {
    if (buildingCount < 1 || buildingCount > kMaxDemoBuildings)
        throw ts::EError("The demo project takes 1 to " + std::to_string(kMaxDemoBuildings) +
                         " buildings, not " + std::to_string(buildingCount));
    TDemoSummary summary;
    // The summary is captured by reference and filled inside ReplaceProject's writing.
    ReplaceProject(path, [&](TDbConnection& db) {
        summary = TDemoWriter(db, buildingCount).Write();
    });
    return summary;
}

// Recognises a demo by its maps and layers alone. Files are opened only as existing ones, so a
// missing file is not created.
bool IsDemoProject(const std::string& path) {
    // Only read: opening it as a project could bring an older one up to date, and a file that
    // turns out to be the user's must stay as it was.
    try {
        // A server URI opens a PostgreSQL connection; any other text is treated as an SQLite file.
        std::unique_ptr<TDbConnection> owned;
        if (IsServerUri(path))
            owned = std::make_unique<TPgConnection>(path);
        else
            owned = std::make_unique<TSqliteConnection>(path,
                                                        TSqliteConnection::Mode::ReadExisting);
        TDbConnection& connection = *owned;
        // The LEFT JOIN keeps maps without layers, and the ORDER BY makes the text the same on
        // every backend.
        auto layers = connection.Prepare(
            "SELECT m.id, l.id FROM tavra_maps m LEFT JOIN tavra_layers l ON l.map_id = m.id "
            "ORDER BY m.id, l.id");
        std::string layout;
        while (layers.Step()) layout += layers.Text(0) + ":" + layers.Text(1) + ";";
        // This is exactly the catalogue WriteCatalogue inserts, sorted by map id and then layer
        // id.
        return layout ==
               "CITY:BUILDINGS;CITY:GREENERY;CITY:PARCELS;CITY:ROADS;UTILITIES:WATER;";
    } catch (const ts::EError&) {
        return false;
    }
}

// True when the database has no tables, and also when connecting raises EError.
bool IsEmptyServerDatabase(const std::string& uri) {
    try {
        // The connection is temporary, closed as soon as the statement ends.
        return TPgConnection(uri).TableNames().empty();
    } catch (const ts::EError&) {
        // No such database (or no server, which writing it will tell).
        return true;
    }
}

}  // namespace tavra
