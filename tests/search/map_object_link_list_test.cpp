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
