#include "search/map_object_link_list.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

std::string Ids(const TMapObjectLinkList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) s += (i ? "|" : "") + list.ObjectId(i);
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

}  // namespace
}  // namespace ts
