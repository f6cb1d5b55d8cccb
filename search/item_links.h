#pragma once
// Which link of a usage holds each field of its template. One rule for building conditions,
// fetching columns and reading rows, so that a field is never shown from one link and searched
// through another (or shown and not searched).

#include <vector>

#include "model/search_template.h"
#include "model/template_usage.h"

namespace ts {

// Entry i: the link of template item i; null when the usage has none for it. The first link
// whose ItemName equals the item's Name exactly, else the first that equals it without regard
// to letter case (a link stored as "дом" still serves the field "Дом").
std::vector<const TTemplateFieldLink*> ItemLinks(const TSearchTemplate& t,
                                                 const TTemplateUsage& usage);

}  // namespace ts
