/*
 * Keeps the project's search templates in an owning vector and hands indexing, appending and
 * removal to the shared owning-list helpers, passing the list name for their errors. Copying goes
 * template by template, and storage is a counted list of template records.
 */
#include "model/search_template_list.h"

#include "model/stream_io.h"
#include "platform/errors.h"

namespace ts {

TSearchTemplate& TSearchTemplateList::Items(int index) const {
    return ItemAt(items_, index, "SearchTemplates");
}

TSearchTemplate* TSearchTemplateList::Add(std::unique_ptr<TSearchTemplate> t) {
    return AppendItem(items_, std::move(t), "SearchTemplates");
}

std::unique_ptr<TSearchTemplate> TSearchTemplateList::Remove(TSearchTemplate* t) {
    return TakeItem(items_, t);
}

void TSearchTemplateList::Clear() { FreeListItems(items_); }

TSearchTemplate* TSearchTemplateList::FindByName(const std::string& name) const {
    for (const auto& t : items_)
        if (t->Name == name) return t.get();
    return nullptr;
}

void TSearchTemplateList::Assign(const TSearchTemplateList& source) {
    // Self-assignment returns early, because Clear would otherwise free the templates about to be
    // copied.
    if (&source == this) return;
    Clear();
    // Each copy comes from CreateCopy and is owned by this list alone.
    for (const auto& t : source.items_) items_.push_back(TSearchTemplate::CreateCopy(*t));
}

void TSearchTemplateList::LoadFromStream(TStream& stream) {
    ReadList(stream, items_, &TSearchTemplate::Read);
}

void TSearchTemplateList::SaveToStream(TStream& stream) const {
    WriteList(stream, items_, [](TStream& s, const TSearchTemplate& t) { t.SaveToStream(s); });
}

}  // namespace ts
