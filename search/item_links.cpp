#include "search/item_links.h"

#include <string_view>
#include <unordered_map>

#include "platform/locale_rules.h"

namespace ts {

std::vector<const TTemplateFieldLink*> ItemLinks(const TSearchTemplate& t,
                                                 const TTemplateUsage& usage) {
    // Looked up by name rather than scanned: a template may have thousands of fields, and a
    // scan per field would cost their square.
    std::unordered_map<std::string_view, const TTemplateFieldLink*> exact;
    for (int l = 0; l < usage.Count(); ++l) exact.emplace(usage.Items(l).ItemName, &usage.Items(l));
    // Equal collation keys are equal names without regard to case; made only when a field
    // has no link of its exact name.
    std::unordered_map<std::string, const TTemplateFieldLink*> byKey;
    std::vector<const TTemplateFieldLink*> links(static_cast<std::size_t>(t.Count()), nullptr);
    for (int i = 0; i < t.Count(); ++i) {
        const std::string& name = t.Items(i).Name;
        if (const auto it = exact.find(name); it != exact.end()) {
            links[static_cast<std::size_t>(i)] = it->second;
            continue;
        }
        if (byKey.empty())
            for (int l = 0; l < usage.Count(); ++l)
                byKey.emplace(CollationKey(usage.Items(l).ItemName), &usage.Items(l));
        if (const auto it = byKey.find(CollationKey(name)); it != byKey.end())
            links[static_cast<std::size_t>(i)] = it->second;
    }
    return links;
}

}  // namespace ts
