#pragma once
// A realistic search data container: Cyrillic templates with lookups, icons and non-searchable
// fields, bound to several layers. Used by the demonstration and by the tests.

#include "model/template_search_data.h"

namespace ts::demo {

void FillSampleSearchData(TTemplateSearchData& data);

}  // namespace ts::demo
