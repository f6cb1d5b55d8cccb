// The menus and toolbars that macros ask for, as plain descriptions.

#include "host/gui/macro_menu_tree.h"

#include <gtest/gtest.h>

#include "host/gui/macro_toolbars.h"

namespace tavra {
namespace {

THostMacro Macro(std::string menuPath, std::string toolbar = "", std::int32_t bitmapId = 0,
                 std::string addOn = "Модуль") {
    THostMacro m;
    m.MenuPath = std::move(menuPath);
    m.ToolbarName = std::move(toolbar);
    m.BitmapId = bitmapId;
    m.AddOnName = std::move(addOn);
    return m;
}

// "Menu{item#macro,-,Sub{...}}" with items separated by commas.
std::string Describe(const std::vector<TMenuNode>& nodes) {
    std::string text;
    for (const TMenuNode& node : nodes) {
        if (!text.empty()) text += ",";
        switch (node.Kind) {
            case TMenuNode::TKind::Menu:
                text += node.Text + "{" + Describe(node.Children) + "}";
                break;
            case TMenuNode::TKind::Action:
                text += node.Text + "#" + std::to_string(node.Macro);
                break;
            case TMenuNode::TKind::Separator:
                text += "-";
                break;
        }
    }
    return text;
}

struct TTreeCase {
    const char* Name;
    std::vector<std::string> Paths;  // one macro each, in order
    const char* Expected;
};

class MenuTreeTest : public testing::TestWithParam<TTreeCase> {};

TEST_P(MenuTreeTest, BuildsTheMenusThePathsAskFor) {
    std::vector<THostMacro> macros;
    for (const auto& path : GetParam().Paths) macros.push_back(Macro(path));
    EXPECT_EQ(Describe(BuildMenuTree(macros)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MenuTreeTest,
    testing::Values(
        TTreeCase{"ThreeLevels", {"A\\B\\C"}, "A{B{C#0}}"},
        TTreeCase{"NoPathNoMenu", {"", "A\\x"}, "A{x#1}"},
        TTreeCase{"MergedInOrderOfFirstMention",
                  {"A\\B\\C", "D\\E", "A\\F", "A\\B\\G"},
                  "A{B{C#0,G#3},F#2},D{E#1}"},
        // The first spelling stays, whatever accelerator later macros give the same menu.
        TTreeCase{"MergedByVisibleText",
                  {"С&ервис\\&Поиск\\x", "&Сервис\\Поиск\\y"},
                  "С&ервис{&Поиск{x#0,y#1}}"},
        TTreeCase{"LiteralAmpersandIsNoMarker", {"A&&B\\x", "AB\\y"}, "A&&B{x#0},AB{y#1}"},
        TTreeCase{"SeparatorLines", {"S\\P\\a", "S\\P\\-", "S\\P\\b"}, "S{P{a#0,-,b#2}}"},
        TTreeCase{"SeparatorMakesItsMenu", {"S\\-"}, "S{-}"},
        // The menu bar has items of its own but no separator lines.
        TTreeCase{"OneLevelIsAMenuBarItem", {"Run", "-"}, "Run#0"},
        TTreeCase{"EmptyLevelsAreSkipped", {"\\A\\\\B\\"}, "A{B#0}"},
        // An item and a submenu may share a text; only submenus merge.
        TTreeCase{"ItemAndMenuOfOneText", {"A\\B", "A\\B\\C"}, "A{B#0,B{C#1}}"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(MenuTextKeyTest, DropsAcceleratorMarks) {
    EXPECT_EQ(MenuTextKey("С&ервис"), "Сервис");
    EXPECT_EQ(MenuTextKey("По &шаблону..."), "По шаблону...");
    EXPECT_EQ(MenuTextKey("Tom && &Jerry"), "Tom & Jerry");
    EXPECT_EQ(MenuTextKey("end&"), "end");
}

TEST(ToolbarSpecsTest, ButtonsGoToTheNamedToolbarOrTheirAddOnsWhenTheyHaveAnImage) {
    const std::vector<THostMacro> macros = {
        Macro("A\\a", "Поиск", 0),   // named toolbar, text button
        Macro("A\\b", "", 0),        // no toolbar, no image: menu only
        Macro("", "", 7, "Модуль"),  // image without a toolbar: the add-on's toolbar
        Macro("A\\c", "Поиск", 3),   // second button of the first toolbar
        Macro("", "поиск", 4),       // names compare exactly
        Macro("A\\-", "", 0),        // separator records have no button
    };
    std::string text;
    for (const TToolbarSpec& bar : BuildToolbarSpecs(macros)) {
        text += bar.Name + ":";
        for (int index : bar.Macros) text += " " + std::to_string(index);
        text += ";";
    }
    EXPECT_EQ(text, "Поиск: 0 3;Модуль: 2;поиск: 4;");
}

}  // namespace
}  // namespace tavra
