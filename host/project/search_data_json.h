#pragma once
// The search data as JSON text, for reading, editing and keeping under version control: every
// member in a fixed order on its own line, so that the text converts back to the same stored
// bytes. The form is described in docs/search-data-json.md.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/template_search_data.h"
#include "platform/errors.h"

namespace tavra {

// JSON text that is not valid, or does not describe search data that can be stored. The text
// starts with the member's path ("templates[1].fields[0].lookup.table: ...") or, for a syntax
// error, with the line and column.
class ESearchDataJson : public ts::EError {
public:
    explicit ESearchDataJson(const std::string& message) : ts::EError(message) {}
};

// The JSON of the data, recording formatVersion as the image's version word.
std::string SearchDataToJson(const ts::TTemplateSearchData& data,
                             std::uint16_t formatVersion = ts::FormatVersion);

struct TImageJson {
    std::string Json;
    // False when storing what was read does not give the image back byte for byte (bytes after
    // the data, a flag byte other than 0 or 1, an ID over 15 bytes, ...): the JSON then holds
    // the data as the add-on reads it.
    bool SameImage = true;
};

// The JSON of a stored image, its version word included. Raises ts::EError saying where reading
// stopped when the image is damaged.
TImageJson SearchDataImageToJson(const std::vector<std::uint8_t>& image);

// Replaces data by what the JSON describes (usages bound to their templates, as after a load)
// and returns the version word it records. Raises ESearchDataJson and leaves data unchanged
// when the text is refused.
std::uint16_t SearchDataFromJson(std::string_view json, ts::TTemplateSearchData& data);

// The stored image that the JSON describes. Raises ESearchDataJson.
std::vector<std::uint8_t> SearchDataJsonToImage(std::string_view json);

// True when the first byte that is not a blank is "{": JSON rather than a stored image, which
// starts with its version word.
bool LooksLikeJson(const std::vector<std::uint8_t>& bytes);

}  // namespace tavra
