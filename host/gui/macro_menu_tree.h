#pragma once
// The menus that the add-ons' macros ask for, as a plain description that the main window turns
// into Qt menus. A macro's MenuPath "A\B\C" is the item C in the submenu B of the menu bar's
// menu A; a last level "-" is a separator line.

#include <string>
#include <string_view>
#include <vector>

#include "host/addons/host_addons.h"

namespace tavra {

struct TMenuNode {
    enum class TKind { Menu, Action, Separator };

    TKind Kind = TKind::Menu;
    std::string Text;                 // as published, "&" before the accelerator letter
    int Macro = -1;                   // Action: index into the macro list
    std::vector<TMenuNode> Children;  // Menu: its items in order
};

// The text a user sees in a menu caption: accelerator marks dropped, "&&" read as "&". Menus
// are merged by it, so "&Сервис" and "С&ервис" are one menu.
std::string MenuTextKey(std::string_view text);

// The menu bar's items for the macros, in order of first mention. Empty levels of a path are
// skipped; a macro with no level is in no menu; a one-level path is an item of the menu bar
// itself, except "-", as the bar has no separators.
std::vector<TMenuNode> BuildMenuTree(const std::vector<THostMacro>& macros);

}  // namespace tavra
