#pragma once
// The project's template usages, in stored order. Owns them.

#include <memory>
#include <string>
#include <vector>

#include "model/template_usage.h"

namespace ts {

struct ITavraMap;

class TTemplateUsageList {
public:
    TTemplateUsageList() = default;
    TTemplateUsageList(const TTemplateUsageList&) = delete;
    TTemplateUsageList& operator=(const TTemplateUsageList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TTemplateUsage& Items(int index) const;
    TTemplateUsage* Add(std::unique_ptr<TTemplateUsage> usage);
    std::unique_ptr<TTemplateUsage> Remove(TTemplateUsage* usage);
    void Clear();

    void Assign(const TTemplateUsageList& source);
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    // Replaces result with the usages of the template (exact name) whose layer the map knows,
    // in list order. Without a map every usage of the template is taken. Errors of the map's
    // layer lookup pass on.
    void GetUsagesOfTemplate(const std::string& templateName, ITavraMap* map,
                             std::vector<TTemplateUsage*>& result) const;

private:
    std::vector<std::unique_ptr<TTemplateUsage>> items_;
};

}  // namespace ts
