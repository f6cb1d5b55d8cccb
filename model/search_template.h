#pragma once
// A search template: an ordered, owning list of fields plus how its command appears in the
// host (menu path, toolbar, icon, hot key). Usages refer to it by Name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/template_item.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace ts {

class TSearchTemplate {
public:
    TSearchTemplate() = default;
    TSearchTemplate(const TSearchTemplate&) = delete;
    TSearchTemplate& operator=(const TSearchTemplate&) = delete;

    std::string Name;
    std::uint16_t ShortCut = 0;  // bits 0-7 key code, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt
    std::string MenuPath;        // levels separated by "\"
    std::string ToolbarName;
    std::unique_ptr<TBitmap> Icon;  // none when the template has no icon

    int Count() const { return static_cast<int>(items_.size()); }
    TTemplateItem& Items(int index) const;
    TTemplateItem* Add(std::unique_ptr<TTemplateItem> item);
    // A new item at the end, for code that builds templates.
    TTemplateItem& AddItem(std::string name, bool searchable = true, std::string lookupTable = {},
                           std::string codeField = {}, std::string nameField = {});
    // Takes the item out of the template and hands it to the caller.
    std::unique_ptr<TTemplateItem> Remove(TTemplateItem* item);
    void Exchange(int i, int j);
    // Exact, case-sensitive; -1 when absent.
    int IndexOfName(const std::string& name) const;

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    // Deep copy that keeps the source's item ids, so usage links bound by id stay bound.
    void Assign(const TSearchTemplate& source);
    static std::unique_ptr<TSearchTemplate> CreateCopy(const TSearchTemplate& source);
    static std::unique_ptr<TSearchTemplate> Read(TStream& stream);

private:
    std::vector<std::unique_ptr<TTemplateItem>> items_;
};

}  // namespace ts
