/*
 * Runs the loader on arbitrary bytes. A failed load must leave no templates or usages. A
 * successful one is saved, that image is loaded again, and a second save must match the first byte
 * for byte.
 */
#include "fuzz/search_data_property.h"

#include "model/template_search_data.h"

namespace ts::fuzz {

std::string CheckSearchDataLoader(const std::uint8_t* data, std::size_t size) {
    TMemoryStream input(std::vector<std::uint8_t>(data, data + size));
    TTemplateSearchData loaded;
    const TLoadReport report = loaded.LoadFromStreamReporting(input);
    // The global FormatVersion must be 284 after loading, whatever the input was.
    if (FormatVersion != 284) return "the version word was not restored";
    if (!report.Ok) {
        if (loaded.Templates.Count() != 0 || loaded.Usages.Count() != 0)
            return "a damaged image left items behind";
        return {};
    }
    TMemoryStream first;
    loaded.SaveToStream(first);
    // The saved image is rewound before it is read back.
    first.SetPosition(0);
    TTemplateSearchData again;
    if (!again.LoadFromStreamReporting(first).Ok) return "a re-saved image does not read back";
    TMemoryStream second;
    again.SaveToStream(second);
    if (second.Bytes() != first.Bytes()) return "a re-saved image is not stable";
    return {};
}

}  // namespace ts::fuzz
