#pragma once
// A template usage binds one template to one map layer: one link per template field, in
// template order, saying where the field's value is and how it is matched.

#include <memory>
#include <string>
#include <vector>

#include "model/search_template.h"
#include "model/template_field_link.h"

namespace ts {

class TTemplateUsage {
public:
    TTemplateUsage() = default;
    TTemplateUsage(const TTemplateUsage&) = delete;
    TTemplateUsage& operator=(const TTemplateUsage&) = delete;

    std::string TemplateName;  // the only reference to the template (exact, case-sensitive)
    std::string LayerId;       // empty: no layer chosen yet

    int Count() const { return static_cast<int>(links_.size()); }
    TTemplateFieldLink& Items(int index) const;
    TTemplateFieldLink* Add(std::unique_ptr<TTemplateFieldLink> link);

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    // Deep copy, link ids included.
    void Assign(const TTemplateUsage& source);
    static std::unique_ptr<TTemplateUsage> CreateCopy(const TTemplateUsage& source);
    static std::unique_ptr<TTemplateUsage> Read(TStream& stream);

    // One empty link per item of the template, bound by id.
    void InitFromTemplate(const TSearchTemplate& t);
    // Follows an edited template: links in the template's order, bindings kept for items that
    // still exist (matched by id), new items get empty links, deleted ones lose theirs.
    void UpdateFromTemplate(const TSearchTemplate& t);

    TTemplateFieldLink* FindLinkById(std::int32_t id) const;
    // Case-insensitive in the user's locale.
    TTemplateFieldLink* FindLinkByName(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TTemplateFieldLink>> links_;
};

}  // namespace ts
