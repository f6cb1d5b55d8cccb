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
    results.AddNewFrom(found);
    EXPECT_EQ(Ids(results), "1|2|3|4|5");
    EXPECT_EQ(results.Row(results.IndexOf("4"))[0], "first");
    EXPECT_EQ(results.Row(results.IndexOf("1"))[0], "x");
}

TEST(MapObjectLinkList, MergeAndIntersect) {
    auto acc = Sorted({{"1", "< нет данных >"}, {"2", "old"}, {"3", "keep"}});
    acc.Row(0).push_back("a");
    acc.Row(1).push_back("b");
    acc.Row(2).push_back("c");
    TMapObjectLinkList work;
    work.Add("2", {"new", "< пусто >"});
    work.Add("1", {"one", "< нет данных >"});
    work.Add("9", {"nine", "z"});
    work.SetSorted(true);
    acc.MergeRowsFrom(work);
    EXPECT_EQ(acc.Row(0), (TRow{"one", "a"}));
    EXPECT_EQ(acc.Row(1), (TRow{"new", "b"}));
    EXPECT_EQ(acc.Row(2), (TRow{"keep", "c"}));
    acc.KeepOnlyIdsIn(work);
    EXPECT_EQ(Ids(acc), "1|2");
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
