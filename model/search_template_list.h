#pragma once
// The project's templates, in stored order. Owns them.

#include <memory>
#include <string>
#include <vector>

#include "model/search_template.h"

namespace ts {

class TSearchTemplateList {
public:
    TSearchTemplateList() = default;
    TSearchTemplateList(const TSearchTemplateList&) = delete;
    TSearchTemplateList& operator=(const TSearchTemplateList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TSearchTemplate& Items(int index) const;
    TSearchTemplate* Add(std::unique_ptr<TSearchTemplate> t);
    std::unique_ptr<TSearchTemplate> Remove(TSearchTemplate* t);
    void Clear();
    // First template with exactly this name, or null.
    TSearchTemplate* FindByName(const std::string& name) const;

    void Assign(const TSearchTemplateList& source);
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

private:
    std::vector<std::unique_ptr<TSearchTemplate>> items_;
};

}  // namespace ts
