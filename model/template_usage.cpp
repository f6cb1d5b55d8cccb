/*
 * A usage owns its field links in a vector. It stores the template name and the layer ID, cut to
 * the ID length, followed by the counted link list. Copies go through a memory stream, which loses
 * ItemId because it is not stored, so Assign carries the ids over by position. InitFromTemplate
 * and UpdateFromTemplate rebuild the links from a template's items, and the second keeps each
 * binding whose item id still appears.
 */
#include "model/template_usage.h"

#include "model/stream_io.h"
#include "platform/errors.h"
#include "platform/locale_rules.h"

namespace ts {

TTemplateFieldLink& TTemplateUsage::Items(int index) const {
    return ItemAt(links_, index, "TemplateUsages");
}

TTemplateFieldLink* TTemplateUsage::Add(std::unique_ptr<TTemplateFieldLink> link) {
    return AppendItem(links_, std::move(link), "TemplateUsages");
}

void TTemplateUsage::SaveToStream(TStream& stream) const {
    WriteStr(stream, TemplateName);
    WriteIdStr(stream, LayerId);
    WriteList(stream, links_,
              [](TStream& s, const TTemplateFieldLink& link) { link.SaveToStream(s); });
}

void TTemplateUsage::LoadFromStream(TStream& stream) {
    TemplateName = ReadStr(stream);
    LayerId = ReadIdStr(stream);
    ReadList(stream, links_, &TTemplateFieldLink::Read);
}

void TTemplateUsage::Assign(const TTemplateUsage& source) {
    std::vector<std::int32_t> ids;  // taken first: source may be this usage
    ids.reserve(source.links_.size());
    for (const auto& link : source.links_) ids.push_back(link->ItemId);
    // The whole image is written before anything is read back, so copying a usage onto itself
    // still works. The links come back with ItemId 0.
    CopyViaStream(&TTemplateUsage::LoadFromStream, *this, &TTemplateUsage::SaveToStream, source);
    // The ids go back by position: link i gets the id that the source's link i had.
    for (std::size_t i = 0; i < links_.size() && i < ids.size(); ++i) links_[i]->ItemId = ids[i];
}

std::unique_ptr<TTemplateUsage> TTemplateUsage::CreateCopy(const TTemplateUsage& source) {
    auto copy = std::make_unique<TTemplateUsage>();
    copy->Assign(source);
    return copy;
}

std::unique_ptr<TTemplateUsage> TTemplateUsage::Read(TStream& stream) {
    auto usage = std::make_unique<TTemplateUsage>();
    usage->LoadFromStream(stream);
    return usage;
}

void TTemplateUsage::InitFromTemplate(const TSearchTemplate& t) {
    TemplateName = t.Name;
    // Unlike UpdateFromTemplate, this keeps no table, field or option of the old links.
    FreeListItems(links_);
    for (int i = 0; i < t.Count(); ++i) {
        auto link = std::make_unique<TTemplateFieldLink>();
        link->ItemId = t.Items(i).Id;
        link->ItemName = t.Items(i).Name;
        links_.push_back(std::move(link));
    }
}

void TTemplateUsage::UpdateFromTemplate(const TSearchTemplate& t) {
    TemplateName = t.Name;
    // The new links are built aside while the old ones still exist for FindLinkById to search.
    // Freeing the old links first would lose every binding.
    std::vector<std::unique_ptr<TTemplateFieldLink>> fresh;
    fresh.reserve(static_cast<std::size_t>(t.Count()));
    for (int i = 0; i < t.Count(); ++i) {
        const TTemplateItem& item = t.Items(i);
        auto link = std::make_unique<TTemplateFieldLink>();
        link->ItemId = item.Id;
        link->ItemName = item.Name;
        // Example: a template with items 7 and 9, over a usage that had links for 7 and 4, gives a
        // link for 7 with its old table, field and options and an empty link for 9. The link for 4
        // is dropped.
        if (const TTemplateFieldLink* old = FindLinkById(item.Id)) {
            link->LinkTable = old->LinkTable;
            link->LinkField = old->LinkField;
            link->Options = old->Options;
            link->PartialMode = old->PartialMode;
        }
        fresh.push_back(std::move(link));
    }
    // The old links are freed only here, after every binding has been copied.
    FreeListItems(links_);
    links_ = std::move(fresh);
}

TTemplateFieldLink* TTemplateUsage::FindLinkById(std::int32_t id) const {
    // Every unbound link has id 0, so looking up 0 returns the first unbound link.
    for (const auto& link : links_)
        if (link->ItemId == id) return link.get();
    return nullptr;
}

TTemplateFieldLink* TTemplateUsage::FindLinkByName(const std::string& name) const {
    for (const auto& link : links_)
        if (SameText(link->ItemName, name)) return link.get();
    return nullptr;
}

}  // namespace ts
