#include "search/item_links.h"

namespace ts {

std::vector<const TTemplateFieldLink*> ItemLinks(const TSearchTemplate& t,
                                                 const TTemplateUsage& usage) {
    std::vector<const TTemplateFieldLink*> links(static_cast<std::size_t>(t.Count()), nullptr);
    for (int i = 0; i < t.Count(); ++i) {
        const std::string& name = t.Items(i).Name;
        for (int l = 0; l < usage.Count(); ++l) {
            if (usage.Items(l).ItemName == name) {
                links[static_cast<std::size_t>(i)] = &usage.Items(l);
                break;
            }
        }
        if (!links[static_cast<std::size_t>(i)]) links[static_cast<std::size_t>(i)] =
            usage.FindLinkByName(name);
    }
    return links;
}

}  // namespace ts
