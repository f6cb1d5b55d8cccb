#include "model/template_usage_list.h"

#include <algorithm>

#include "addon/interfaces/tavra_automation.h"
#include "model/stream_io.h"
#include "platform/errors.h"

namespace ts {

TTemplateUsage& TTemplateUsageList::Items(int index) const {
    TS_ASSERT(index >= 0 && index < Count(), "TemplateUsages");
    return *items_[static_cast<std::size_t>(index)];
}

TTemplateUsage* TTemplateUsageList::Add(std::unique_ptr<TTemplateUsage> usage) {
    TS_ASSERT(usage != nullptr, "TemplateUsages");
    items_.push_back(std::move(usage));
    return items_.back().get();
}

std::unique_ptr<TTemplateUsage> TTemplateUsageList::Remove(TTemplateUsage* usage) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [usage](const auto& p) { return p.get() == usage; });
    if (it == items_.end()) return nullptr;
    auto owned = std::move(*it);
    items_.erase(it);
    return owned;
}

void TTemplateUsageList::Clear() { FreeListItems(items_); }

void TTemplateUsageList::Assign(const TTemplateUsageList& source) {
    if (&source == this) return;
    Clear();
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
        if (map && !map->LayerById(usage->LayerId)) continue;
        result.push_back(usage.get());
    }
}

}  // namespace ts
