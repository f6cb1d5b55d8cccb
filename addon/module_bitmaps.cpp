#include "addon/module_bitmaps.h"

#include <map>
#include <string>

#include "addon/template_search_addon.h"
#include "platform/errors.h"

namespace ts {
namespace {

// The 16 colours of the platform's 4-bit bitmaps, 0xRRGGBB by index.
constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Toolbar glyphs: the bottom-left pixel's colour (D, fuchsia) is the transparent one.
// 0 black, 1 maroon, 7 silver, 8 grey, C blue, E aqua, F white.

// clang-format off
// A form with captioned fields under a magnifying glass.
const std::vector<std::string_view> kByTemplate = {
    "DDDDDDDDDDDDDDDD",
    "00000000000DDDDD",
    "0FFFFFFFFF0DDDDD",
    "0F88FCCCCF0DDDDD",
    "0FFFFFFFFF0DDDDD",
    "0F88F0000F0DDDDD",
    "0FFF0EEFE00DDDDD",
    "0F80EEEEFE0DDDDD",
    "0FF0EEEEEE0DDDDD",
    "0F80EEEEEE0DDDDD",
    "0FFF0EEEE00DDDDD",
    "000000000110DDDD",
    "DDDDDDDDD0110DDD",
    "DDDDDDDDDD0110DD",
    "DDDDDDDDDDD000DD",
};

// A gear wheel.
const std::vector<std::string_view> kOptions = {
    "DDDDDD000DDDDDDD",
    "DD00D07770D00DDD",
    "D0770077700770DD",
    "D0777777777770DD",
    "DD07778887770DDD",
    "D0077800087700DD",
    "077780DDD087770D",
    "077780DDD087770D",
    "077780DDD087770D",
    "D0077800087700DD",
    "DD07778887770DDD",
    "D0777777777770DD",
    "D0770077700770DD",
    "DD00D07770D00DDD",
    "DDDDDD000DDDDDDD",
};
// clang-format on

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    TS_ASSERT(false, "TemplateSearch");
    return 0;
}

}  // namespace

std::vector<std::uint8_t> MakeBmp4(const std::vector<std::string_view>& rows) {
    TS_ASSERT(!rows.empty() && !rows.front().empty(), "TemplateSearch");
    const std::size_t width = rows.front().size();
    const std::size_t height = rows.size();
    const std::size_t rowBytes = (width * 4 + 31) / 32 * 4;
    constexpr std::size_t kHeaders = 14 + 40, kColours = 16 * 4;
    std::vector<std::uint8_t> b(kHeaders + kColours + rowBytes * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, kHeaders + kColours);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    b[26] = 1;  // planes
    b[28] = 4;  // bits per pixel
    Put32(b, 34, static_cast<std::uint32_t>(rowBytes * height));
    Put32(b, 46, 16);  // colours in the table
    for (std::size_t i = 0; i < 16; ++i) Put32(b, kHeaders + 4 * i, kPalette[i]);  // B, G, R, 0
    for (std::size_t y = 0; y < height; ++y) {
        TS_ASSERT(rows[y].size() == width, "TemplateSearch");
        // Rows are stored bottom-up, two pixels per byte, the left one in the high half.
        const std::size_t at = kHeaders + kColours + rowBytes * (height - 1 - y);
        for (std::size_t x = 0; x < width; ++x) {
            const int index = HexDigit(rows[y][x]);
            b[at + x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
    }
    return b;
}

const TBitmap& ModuleBitmap(std::string_view name) {
    static const std::map<std::string, TBitmap, std::less<>> resources = [] {
        std::map<std::string, TBitmap, std::less<>> r;
        r[kOptionsBitmapResource].LoadFromBytes(MakeBmp4(kOptions));
        r[kByTemplateBitmapResource].LoadFromBytes(MakeBmp4(kByTemplate));
        return r;
    }();
    const auto it = resources.find(name);
    if (it == resources.end()) throw EError("Resource " + std::string(name) + " not found");
    return it->second;
}

}  // namespace ts
