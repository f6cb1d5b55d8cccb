/*
 * Clears the results, then builds one TUsageCriteria for each usage of the template on the active
 * map and lets each add its objects. The merged list is then re-sorted for display by the first
 * searchable column.
 */
#include "search/template_search_run.h"

#include "platform/errors.h"
#include "search/usage_criteria.h"

namespace ts {

int FirstSearchableColumn(const TSearchTemplate& t) {
    for (int i = 0; i < t.Count(); ++i)
        if (t.Items(i).Searchable) return i;
    // An empty template, or one with no searchable item, falls back to column 0.
    return 0;
}

void RunTemplateSearch(ITavraApplication& app, const TSearchTemplate& t,
                       const TTemplateUsageList& usages, const TValueLists& values,
                       TLookupCache& lookups, TMapObjectLinkList& results) {
    results.Clear();
    // TUsageCriteria::Search requires a sorted list, so it can add each object only once.
    results.SetSorted(true);
    const ComPtr<ITavraDb> db = app.ActiveDb();
    if (!db) throw EError("База данных закрыта");
    std::vector<TTemplateUsage*> onMap;
    usages.GetUsagesOfTemplate(t.Name, app.ActiveMap().Get(), onMap);
    for (TTemplateUsage* usage : onMap) {
        TUsageCriteria criteria(db, *usage, t, values, lookups);
        criteria.Search(results);
    }
    results.SortByColumn(FirstSearchableColumn(t));
}

}  // namespace ts
