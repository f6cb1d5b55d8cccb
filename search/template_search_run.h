#pragma once
// The one search of a filled-in template, shared by the search window and the command line:
// every usage of the template whose layer is on the host's current map, in list order, merged
// into the results without duplicates, then sorted by the first searchable field.

#include "addon/interfaces/tavra_automation.h"
#include "model/search_template.h"
#include "model/template_usage_list.h"
#include "search/lookup_table_cache.h"
#include "search/map_object_link_list.h"
#include "search/value_list.h"

namespace ts {

// The column the results are first sorted by: the first searchable field's, else the first.
int FirstSearchableColumn(const TSearchTemplate& t);

// values[i] holds the values of template item i. Raises "База данных закрыта" without an open
// database; errors of a usage carry the template and the layer.
void RunTemplateSearch(ITavraApplication& app, const TSearchTemplate& t,
                       const TTemplateUsageList& usages, const TValueLists& values,
                       TLookupCache& lookups, TMapObjectLinkList& results);

}  // namespace ts
