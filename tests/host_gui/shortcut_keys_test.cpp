// Hot keys of macros as Qt key sequences.

#include "widgets/short_cut_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace ts {
namespace {

struct TKeyCase {
    std::uint32_t ShortCut;
    const char* Expected;  // QKeySequence::PortableText; "" for none
};

void PrintTo(const TKeyCase& c, std::ostream* out) { *out << std::hex << "0x" << c.ShortCut; }

class ShortCutTest : public testing::TestWithParam<TKeyCase> {};

TEST_P(ShortCutTest, MapsToTheKeySequence) {
    const QKeySequence keys = ShortCutToKeySequence(GetParam().ShortCut);
    EXPECT_EQ(keys.toString(QKeySequence::PortableText).toStdString(), GetParam().Expected);
}

// The hot key box stores what was pressed: the same code comes back for every key that has one.
TEST_P(ShortCutTest, KeyCombinationGivesTheHotKeyBack) {
    const TKeyCase& c = GetParam();
    const QKeySequence keys = ShortCutToKeySequence(c.ShortCut);
    if (keys.isEmpty()) {
        EXPECT_EQ(KeyCombinationToShortCut(QKeyCombination(Qt::Key_unknown)), 0);
        return;
    }
    // Bits outside the encoding do not survive the trip.
    EXPECT_EQ(KeyCombinationToShortCut(keys[0]), c.ShortCut & 0xE0FF);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortCutTest,
    testing::Values(TKeyCase{0, ""},
                    // Letters and digits are their ASCII codes.
                    TKeyCase{0x0041, "A"}, TKeyCase{0x4041, "Ctrl+A"}, TKeyCase{0x005A, "Z"},
                    TKeyCase{0x0030, "0"}, TKeyCase{0x4039, "Ctrl+9"},
                    TKeyCase{0x6055, "Ctrl+Shift+U"}, TKeyCase{0xA050, "Alt+Shift+P"},
                    TKeyCase{0xE041, "Ctrl+Alt+Shift+A"},
                    // Function keys F1 to F24.
                    TKeyCase{0x0070, "F1"}, TKeyCase{0x207B, "Shift+F12"}, TKeyCase{0x0087, "F24"},
                    // Named keys.
                    TKeyCase{0x000D, "Return"}, TKeyCase{0x001B, "Esc"}, TKeyCase{0x002E, "Del"},
                    TKeyCase{0x402D, "Ctrl+Ins"}, TKeyCase{0x0008, "Backspace"},
                    TKeyCase{0x0009, "Tab"}, TKeyCase{0x0020, "Space"}, TKeyCase{0x0021, "PgUp"},
                    TKeyCase{0x0022, "PgDown"}, TKeyCase{0x0023, "End"}, TKeyCase{0x0024, "Home"},
                    TKeyCase{0x0025, "Left"}, TKeyCase{0x0026, "Up"}, TKeyCase{0x0027, "Right"},
                    TKeyCase{0x0028, "Down"}, TKeyCase{0x00BD, "-"}, TKeyCase{0x00BB, "="},
                    TKeyCase{0x00DC, "\\"},
                    // The numeric keypad.
                    TKeyCase{0x0060, "Num+0"}, TKeyCase{0x006B, "Num++"}, TKeyCase{0x006A, "Num+*"},
                    // Codes without a key of their own, and modifiers alone, give no sequence.
                    TKeyCase{0x4000, ""}, TKeyCase{0x0010, ""}, TKeyCase{0x00FF, ""},
                    // Bits outside the encoding carry nothing.
                    TKeyCase{0x10041, "A"}, TKeyCase{0x1041, "A"}),
    [](const auto& param) {
        char name[16];
        std::snprintf(name, sizeof name, "x%X", static_cast<unsigned>(param.param.ShortCut));
        return std::string(name);
    });

}  // namespace
}  // namespace ts
