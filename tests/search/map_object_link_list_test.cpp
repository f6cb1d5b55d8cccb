#include "search/map_object_link_list.h"

#include <gtest/gtest.h>

#include <map>

namespace ts {
namespace {

std::string Ids(const TMapObjectLinkList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) (s += i ? "|" : "") += list.ObjectId(i);
    return s;
}

TMapObjectLinkList Sorted(std::initializer_list<std::pair<const char*, const char*>> entries) {
    TMapObjectLinkList list;
    list.SetSorted(true);
    for (auto [id, text] : entries) list.Add(id, {text});
    return list;
}

TEST(MapObjectLinkList, SortedKeepsOrderIgnoresCaseAndDuplicates) {
    TMapObjectLinkList list;
    list.SetSorted(true);
    for (const char* id : {"b7", "A1", "Ж2", "a1", "B7", "c"}) list.Add(id, {id});
    // The Russian locale puts Cyrillic before Latin.
    EXPECT_EQ(Ids(list), "Ж2|A1|b7|c");
    EXPECT_EQ(list.IndexOf("ж2"), 0);
    EXPECT_EQ(list.IndexOf("zz"), -1);
    EXPECT_EQ(list.SortColumn(), -1);
}

TEST(MapObjectLinkList, PlainAndOtherIdsMeetInOneOrder) {
    // Plain IDs use cheap keys until the first other ID; lookups and merges work across both.
    TMapObjectLinkList list;
    list.SetSorted(true);
    for (const char* id : {"b-2", "A_1", "b-10"}) list.Add(id, {id});
    EXPECT_EQ(list.IndexOf("Ж9"), -1);
    EXPECT_EQ(list.IndexOf("ＡＢ"), -1);
    EXPECT_EQ(list.IndexOf("B-2"), 2);  // A_1 b-10 b-2
    list.Add("Ж9", {"Ж9"});
    list.Add("a_1", {"dup"});  // the same ID, ignoring case
    EXPECT_EQ(Ids(list), "Ж9|A_1|b-10|b-2");
    EXPECT_EQ(list.IndexOf("ж9"), 0);
    EXPECT_EQ(list.IndexOf("B-10"), 2);

    TMapObjectLinkList plain;
    plain.SetSorted(true);
    for (const char* id : {"c", "B-2", "a_1"}) plain.Add(id, {id});
    list.AddNewFrom(std::move(plain));
    EXPECT_EQ(Ids(list), "Ж9|A_1|b-10|b-2|c");
}

TEST(MapObjectLinkList, SearchingOnFromAHintFindsWhatBisectionFinds) {
    TMapObjectLinkList list;
    for (int i = 0; i < 300; i += 3) list.Add("ID-" + std::to_string(1000 + i), {});
    list.Add("ID-1003", {});  // a repeated ID: the first of them is found
    list.SetSorted(true);
    std::vector<std::string> asked;
    for (int i = 0; i < 310; ++i) asked.push_back("id-" + std::to_string(1000 + i));  // in order
    for (int i = 309; i >= 0; i -= 7) asked.push_back("ID-" + std::to_string(1000 + i));  // back
    asked.push_back("Ж");
    std::size_t hint = 0;
    for (const std::string& id : asked) EXPECT_EQ(list.IndexOfFrom(id, hint), list.IndexOf(id)) << id;
}

TEST(MapObjectLinkList, TurningSortedOnKeepsRepeatedIds) {
    TMapObjectLinkList work;
    for (const char* id : {"3", "1", "3", "2"}) work.Add(id, {id});
    work.SetSorted(true);
    EXPECT_EQ(Ids(work), "1|2|3|3");
}

TEST(MapObjectLinkList, AddNewFromMergesWithoutDuplicatesKeepingEarlierRows) {
    auto results = Sorted({{"2", "first"}, {"4", "first"}});
    TMapObjectLinkList found;
    for (auto [id, text] : {std::pair{"5", "x"}, {"1", "x"}, {"4", "second"}, {"1", "again"}, {"3", "x"}})
        found.Add(id, {text});
    found.SetSorted(true);
    results.AddNewFrom(std::move(found));
    EXPECT_EQ(found.Count(), 0);
    EXPECT_EQ(Ids(results), "1|2|3|4|5");
    EXPECT_EQ(results.Row(results.IndexOf("4"))[0], "first");
    EXPECT_EQ(results.Row(results.IndexOf("1"))[0], "x");
}

TEST(MapObjectLinkList, KeepIfSeesRepeatedIdsAsTheirFirstEntry) {
    TMapObjectLinkList list;
    for (const char* id : {"2", "1", "2", "3"}) list.Add(id, {id});
    list.SetSorted(true);  // 1 2 2 3
    std::vector<std::pair<int, int>> calls;
    list.KeepIf([&](int i, int first) {
        calls.emplace_back(i, first);
        return (first < 0 ? i : first) != 1;  // drop every entry of ID 2
    });
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, -1}, {1, -1}, {2, 1}, {3, -1}}));
    EXPECT_EQ(Ids(list), "1|3");
}

TEST(MapObjectLinkList, SortByColumnUsesLocaleOrderAndIgnoresNoOps) {
    TMapObjectLinkList list;
    list.SetSorted(true);
    list.Add("1", {"Яблоневая", "3"});
    list.Add("2", {"абрикосовая", "1"});
    list.Add("3", {"Береговая", "2"});
    list.SortByColumn(0);
    EXPECT_EQ(Ids(list), "2|3|1");
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_FALSE(list.Sorted());
    list.SortByColumn(2);  // == ColumnCount
    list.SortByColumn(-1);
    EXPECT_EQ(list.SortColumn(), 0);
    list.Add("0", {"а", "0"});  // appended while unsorted; forgets the column
    EXPECT_EQ(Ids(list), "2|3|1|0");
    EXPECT_EQ(list.SortColumn(), -1);

    TMapObjectLinkList empty;
    empty.SortByColumn(0);
    EXPECT_EQ(empty.SortColumn(), -1);
    EXPECT_EQ(empty.ColumnCount(), 0);
}

TEST(MapObjectLinkList, AssignIsADeepCopy) {
    auto source = Sorted({{"1", "a"}, {"2", "b"}});
    TMapObjectLinkList copy;
    copy.Add("x", {"gone"});
    copy.Assign(source);
    copy.Row(0)[0] = "changed";
    EXPECT_EQ(source.Row(0)[0], "a");
    EXPECT_EQ(Ids(copy), "1|2");
}

// Cell texts live in blocks owned by the list and move between lists with their entries; every
// way an entry travels must leave its row reading what was put in.
TEST(MapObjectLinkList, RowsKeepTheirTextsThroughMergesDeletesAndCopies) {
    std::map<std::string, TRow> expected;
    const auto rowOf = [](int i) {
        // Short and long texts, several blocks' worth, and the display constants.
        const std::size_t length = static_cast<std::size_t>(i % 7) * 5000;
        return TRow{"текст " + std::to_string(i), std::string(length, 'x'),
                    i % 3 ? "< пусто >" : "< нет данных >", ""};
    };
    TMapObjectLinkList results;
    results.SetSorted(true);
    for (int part = 0; part < 3; ++part) {
        TMapObjectLinkList work;
        for (int i = part; i < 600; i += 2) {  // parts overlap: earlier rows win
            const std::string id = "ID-" + std::to_string(i);
            work.Add(id, rowOf(i + 1000 * part));
            expected.try_emplace(id, rowOf(i + 1000 * part));
        }
        work.SetSorted(true);
        work.SetCell(0, 0, "заменён");
        if (results.IndexOf(work.ObjectId(0)) < 0) expected[std::string(work.ObjectId(0))][0] = "заменён";
        // Most entries go: their cells are dropped, the others must still read right.
        work.KeepIf([&](int i, int) {
            const bool keep = i % 5 == 0;
            if (!keep && results.IndexOf(work.ObjectId(i)) < 0) expected.erase(std::string(work.ObjectId(i)));
            return keep;
        });
        results.AddNewFrom(std::move(work));
    }
    const auto check = [&](const TMapObjectLinkList& list, const char* what) {
        ASSERT_EQ(list.Count(), static_cast<int>(expected.size())) << what;
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.Row(i), expected.at(std::string(list.ObjectId(i)))) << what << " " << i;
    };
    check(results, "merged");
    results.Delete(results.IndexOf("ID-0"));
    expected.erase("ID-0");
    check(results, "after a delete");

    TMapObjectLinkList copy;
    {
        TMapObjectLinkList source;
        source.Assign(results);
        copy.TakeFrom(std::move(source));
    }
    results.Clear();
    results.Add("new", rowOf(1));
    check(copy, "copied, taken over, source cleared");
    copy.SortByColumn(0);
    check(copy, "sorted by a column");
}

// Rows filled cell by cell: unset cells read "< нет данных >"; shared texts stay right past the
// point where the store stops sharing new ones.
TEST(MapObjectLinkList, RowsFilledCellByCellReadWhatWasSet) {
    TMapObjectLinkList list;
    const int n = 150000;
    for (int i = 0; i < n; ++i) {
        const int at = list.AddEmptyRow("ID-" + std::to_string(i), 3);
        ASSERT_EQ(at, i);
        list.SetCell(at, 0, "т" + std::to_string(i / 2));  // each text twice, side by side
        list.SetCell(at, 2, "т" + std::to_string(i % 1000));
    }
    list.SetSorted(true);
    EXPECT_EQ(list.AddEmptyRow("id-7", 3), -1);  // present already
    const int fresh = list.AddEmptyRow("ID-X", 2);
    EXPECT_EQ(list.Row(fresh), (TRow{"< нет данных >", "< нет данных >"}));
    for (int i = 0; i < n; i += 7) {
        const std::string id = "ID-" + std::to_string(i);
        EXPECT_EQ(list.Row(list.IndexOf(id)),
                  (TRow{"т" + std::to_string(i / 2), "< нет данных >", "т" + std::to_string(i % 1000)}))
            << id;
    }
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// Only columns given a text take room in the rows; one first given a text late makes the rows
// that get it grow, and the others read as before.
TEST(MapObjectLinkList, ColumnsWithoutTextsTakeNoRoom) {
    TMapObjectLinkList list;
    const std::size_t width = 30000;
    list.StoreColumn(7);
    for (int i = 0; i < 40; ++i) {
        const int at = list.AddEmptyRow("ID-" + std::to_string(i), width);
        list.SetCell(at, 7, "семь " + std::to_string(i));
        list.SetCell(at, 100, "< нет данных >");  // what it reads already: no room taken
    }
    EXPECT_EQ(list.StoredColumns(), (std::vector<std::uint32_t>{7}));
    list.SetCell(3, width - 1, "последний");
    list.Row(4)[0] = "первый";
    list.SetCell(5, width, "за концом строки");  // not a cell of the row: ignored
    EXPECT_EQ(list.StoredColumns(), (std::vector<std::uint32_t>{7, width - 1, 0}));
    list.SetSorted(true);
    list.SortByColumn(width - 1);  // "< нет данных >" before "последний"
    EXPECT_EQ(list.ObjectId(list.Count() - 1), "ID-3");
    for (int i = 0; i < list.Count(); ++i) {
        const std::string id(list.ObjectId(i));
        const TRowView row = std::as_const(list).Row(i);
        ASSERT_EQ(row.size(), width);
        EXPECT_EQ(row[7], "семь " + id.substr(3)) << id;
        EXPECT_EQ(row[0], id == "ID-4" ? "первый" : "< нет данных >") << id;
        EXPECT_EQ(row[width - 1], id == "ID-3" ? "последний" : "< нет данных >") << id;
        EXPECT_EQ(row[100], "< нет данных >");
    }
}

}  // namespace
}  // namespace ts
