#pragma once
// Everything the administrator defines, stored in the project as one stream: the templates,
// their usages and whether only the database administrator may edit them.

#include <cstdint>
#include <string>

#include "model/search_template_list.h"
#include "model/template_usage_list.h"

namespace ts {

// The version word written at the start of the stream. Carried, never compared.
inline std::uint16_t FormatVersion = 284;

// Name of the project stream that holds the search data.
inline constexpr char kSearchDataStreamName[] = "Varnel\\TemplateSearch";

// Where and why a load stopped; ok when the whole image was read.
struct TLoadReport {
    bool Ok = true;
    std::int64_t Position = 0;  // stream offset at which reading stopped
    std::string Error;
    // The image ended right before the administrator flag (older images have none): it loads
    // as data that every user may edit.
    bool AdminFlagMissing = false;
};

class TTemplateSearchData {
public:
    TTemplateSearchData() = default;
    TTemplateSearchData(const TTemplateSearchData&) = delete;
    TTemplateSearchData& operator=(const TTemplateSearchData&) = delete;

    TSearchTemplateList Templates;
    TTemplateUsageList Usages;
    bool AdminOnly = false;

    void Assign(const TTemplateSearchData& source);

    // Raises the stream's write error; the caller discards the partly written image.
    void SaveToStream(TStream& stream) const;
    // Never fails: a damaged or truncated image loads as empty lists, without a message.
    void LoadFromStream(TStream& stream);
    // The same load, also telling where a damaged image stopped being readable.
    TLoadReport LoadFromStreamReporting(TStream& stream);

    // Binds every usage's links to the items of its template by exact names.
    void BindUsagesToTemplates();
};

// True when both containers store the same bytes (the dialogs' change test).
bool SameStoredImage(const TTemplateSearchData& a, const TTemplateSearchData& b);

}  // namespace ts
