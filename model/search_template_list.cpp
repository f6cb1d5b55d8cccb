#include "model/search_template_list.h"

#include <algorithm>

#include "model/stream_io.h"
#include "platform/errors.h"

namespace ts {

TSearchTemplate& TSearchTemplateList::Items(int index) const {
    TS_ASSERT(index >= 0 && index < Count(), "SearchTemplates");
    return *items_[static_cast<std::size_t>(index)];
}

TSearchTemplate* TSearchTemplateList::Add(std::unique_ptr<TSearchTemplate> t) {
    TS_ASSERT(t != nullptr, "SearchTemplates");
    items_.push_back(std::move(t));
    return items_.back().get();
}

std::unique_ptr<TSearchTemplate> TSearchTemplateList::Remove(TSearchTemplate* t) {
    const auto it =
        std::find_if(items_.begin(), items_.end(), [t](const auto& p) { return p.get() == t; });
    if (it == items_.end()) return nullptr;
    auto owned = std::move(*it);
    items_.erase(it);
    return owned;
}

void TSearchTemplateList::Clear() { FreeListItems(items_); }

TSearchTemplate* TSearchTemplateList::FindByName(const std::string& name) const {
    for (const auto& t : items_)
        if (t->Name == name) return t.get();
    return nullptr;
}

void TSearchTemplateList::Assign(const TSearchTemplateList& source) {
    if (&source == this) return;
    Clear();
    for (const auto& t : source.items_) items_.push_back(TSearchTemplate::CreateCopy(*t));
}

void TSearchTemplateList::LoadFromStream(TStream& stream) {
    ReadList(stream, items_, &TSearchTemplate::Read);
}

void TSearchTemplateList::SaveToStream(TStream& stream) const {
    WriteList(stream, items_, [](TStream& s, const TSearchTemplate& t) { t.SaveToStream(s); });
}

}  // namespace ts
