/*
 * Keeps a search template's items in an owning list and stores the template as a fixed sequence:
 * name, hot key, menu path, toolbar, an icon flag with a size-prefixed image, then the item list.
 * LoadFromStream reads the same fields in the same order, so the two must change together. Assign
 * copies through this stream form and then puts the source's item ids back onto the copies by
 * position.
 */
#include "model/search_template.h"

#include <algorithm>

#include "model/stream_io.h"
#include "platform/errors.h"

namespace ts {

namespace {
constexpr char kUnit[] = "SearchTemplates";
}

// An index out of range trips TS_ASSERT with this file's unit name.
TTemplateItem& TSearchTemplate::Items(int index) const { return ItemAt(items_, index, kUnit); }

TTemplateItem* TSearchTemplate::Add(std::unique_ptr<TTemplateItem> item) {
    // A null item trips TS_ASSERT; otherwise the template owns it and the returned pointer stays
    // valid until it is removed.
    return AppendItem(items_, std::move(item), kUnit);
}

TTemplateItem& TSearchTemplate::AddItem(std::string name, bool searchable, std::string lookupTable,
                                        std::string codeField, std::string nameField) {
    auto item = std::make_unique<TTemplateItem>();
    item->Name = std::move(name);
    item->Searchable = searchable;
    item->LookupTable = std::move(lookupTable);
    item->LookupCodeField = std::move(codeField);
    item->LookupNameField = std::move(nameField);
    return *Add(std::move(item));
}

std::unique_ptr<TTemplateItem> TSearchTemplate::Remove(TTemplateItem* item) {
    // Null when the item is not in this template; otherwise the caller owns it and Count drops by
    // one.
    return TakeItem(items_, item);
}

// Swaps only the owning pointers, so item objects keep their addresses.
void TSearchTemplate::Exchange(int i, int j) {
    TS_ASSERT(i >= 0 && i < Count() && j >= 0 && j < Count(), kUnit);
    std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
}

int TSearchTemplate::IndexOfName(const std::string& name) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name == name) return static_cast<int>(i);
    return -1;
}

void TSearchTemplate::SaveToStream(TStream& stream) const {
    WriteStr(stream, Name);
    stream.WriteValue<std::uint16_t>(ShortCut);
    WriteStr(stream, MenuPath);
    WriteStr(stream, ToolbarName);
    // A one-byte flag; 1 means a 32-bit byte count and the image bytes follow.
    stream.WriteValue<std::uint8_t>(Icon ? 1 : 0);
    if (Icon) {
        TMemoryStream image;
        Icon->SaveToStream(image);
        stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(image.Bytes().size()));
        stream.WriteBuffer(image.Bytes().data(), static_cast<std::int64_t>(image.Bytes().size()));
    }
    WriteList(stream, items_, [](TStream& s, const TTemplateItem& item) { item.SaveToStream(s); });
}

void TSearchTemplate::LoadFromStream(TStream& stream) {
    Name = ReadStr(stream);
    ShortCut = stream.ReadValue<std::uint16_t>();
    MenuPath = ReadStr(stream);
    ToolbarName = ReadStr(stream);
    if (stream.ReadValue<std::uint8_t>() != 0) {
        const auto size = stream.ReadValue<std::int32_t>();
        // A count that is negative or larger than what is left is rejected before any buffer is
        // allocated: a size of 1000 with 10 bytes left raises EReadError.
        if (size < 0 || size > stream.Remaining()) throw EReadError();
        std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
        stream.ReadBuffer(image.data(), size);
        // An existing bitmap is reloaded in place; a stream without an icon drops the old one.
        if (!Icon) Icon = std::make_unique<TBitmap>();
        Icon->LoadFromBytes(std::move(image));
    } else {
        Icon.reset();
    }
    ReadList(stream, items_, &TTemplateItem::Read);
}

void TSearchTemplate::Assign(const TSearchTemplate& source) {
    // Taken first: source may be this template.
    std::vector<std::int32_t> ids;
    ids.reserve(source.items_.size());
    for (const auto& item : source.items_) ids.push_back(item->Id);
    CopyViaStream(&TSearchTemplate::LoadFromStream, *this, &TSearchTemplate::SaveToStream, source);
    // Item i of the copy gets the id of source item i; the bound stops at the shorter list.
    for (std::size_t i = 0; i < items_.size() && i < ids.size(); ++i) items_[i]->Id = ids[i];
}

std::unique_ptr<TSearchTemplate> TSearchTemplate::CreateCopy(const TSearchTemplate& source) {
    auto copy = std::make_unique<TSearchTemplate>();
    copy->Assign(source);
    return copy;
}

// Reads one template at the stream's position; the stream is left after the template's item list.
std::unique_ptr<TSearchTemplate> TSearchTemplate::Read(TStream& stream) {
    auto t = std::make_unique<TSearchTemplate>();
    t->LoadFromStream(stream);
    return t;
}

}  // namespace ts
