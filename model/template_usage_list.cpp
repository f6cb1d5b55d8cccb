/*
 * Keeps the project's template usages in an owning vector, hands access to the owning-list
 * helpers, and stores the usages as a counted list of usage records. GetUsagesOfTemplate filters
 * by exact template name and, when a map is given, by whether the map finds the usage's layer.
 */
#include "model/template_usage_list.h"

#include "addon/interfaces/tavra_automation.h"
#include "model/stream_io.h"
#include "platform/errors.h"

namespace ts {

TTemplateUsage& TTemplateUsageList::Items(int index) const {
    return ItemAt(items_, index, "TemplateUsages");
}

TTemplateUsage* TTemplateUsageList::Add(std::unique_ptr<TTemplateUsage> usage) {
    return AppendItem(items_, std::move(usage), "TemplateUsages");
}

std::unique_ptr<TTemplateUsage> TTemplateUsageList::Remove(TTemplateUsage* usage) {
    return TakeItem(items_, usage);
}

void TTemplateUsageList::Clear() { FreeListItems(items_); }

void TTemplateUsageList::Assign(const TTemplateUsageList& source) {
    // Self-assignment returns early, because Clear would otherwise free the usages about to be
    // copied.
    if (&source == this) return;
    Clear();
    // Each copy comes from CreateCopy, so copied usages keep their link ids.
    for (const auto& u : source.items_) items_.push_back(TTemplateUsage::CreateCopy(*u));
}

void TTemplateUsageList::LoadFromStream(TStream& stream) {
    ReadList(stream, items_, &TTemplateUsage::Read);
}

void TTemplateUsageList::SaveToStream(TStream& stream) const {
    WriteList(stream, items_, [](TStream& s, const TTemplateUsage& u) { u.SaveToStream(s); });
}

void TTemplateUsageList::GetUsagesOfTemplate(const std::string& templateName, ITavraMap* map,
                                             std::vector<TTemplateUsage*>& result) const {
    result.clear();
    for (const auto& usage : items_) {
        if (usage->TemplateName != templateName) continue;
        // The map is asked only for usages whose name already matched, once per usage.
        if (map && !map->LayerById(usage->LayerId)) continue;
        result.push_back(usage.get());
    }
}

}  // namespace ts
