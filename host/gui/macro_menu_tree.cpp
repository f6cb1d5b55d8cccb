/*
 * Splits each macro's backslash-separated MenuPath into levels and turns them into a tree of menu,
 * action and separator nodes. Submenus at each level are merged by their visible text, so items
 * from different macros meet in one menu. Action nodes keep the macro's index into the list.
 */
#include "host/gui/macro_menu_tree.h"

#include <algorithm>

namespace tavra {
namespace {

std::vector<std::string> PathLevels(std::string_view path) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    // A path "A\\\\B\\" gives {"A","B"}: empty levels are skipped, and the loop ends once start
    // passes the end.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) levels.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

// Returns the existing submenu with the same visible text, or appends a new one. The first
// spelling met is the one kept as the menu's caption.
TMenuNode& SubMenu(std::vector<TMenuNode>& items, const std::string& text) {
    const std::string key = MenuTextKey(text);
    const auto it = std::find_if(items.begin(), items.end(), [&](const TMenuNode& node) {
        return node.Kind == TMenuNode::TKind::Menu && MenuTextKey(node.Text) == key;
    });
    if (it != items.end()) return *it;
    items.push_back({TMenuNode::TKind::Menu, text, -1, {}});
    return items.back();
}

}  // namespace

std::string MenuTextKey(std::string_view text) {
    std::string key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone '&' is dropped, "&&" becomes "&", and a trailing '&' is dropped: "A&&B" gives
        // "A&B".
        if (text[i] != '&') {
            key += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            key += '&';
            ++i;
        }
    }
    return key;
}

std::vector<TMenuNode> BuildMenuTree(const std::vector<THostMacro>& macros) {
    std::vector<TMenuNode> bar;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const std::vector<std::string> levels = PathLevels(macros[i].MenuPath);
        if (levels.empty()) continue;
        const std::string& last = levels.back();
        // A one-level "-" would be a separator in the menu bar itself, so it is skipped.
        if (levels.size() == 1 && last == "-") continue;
        std::vector<TMenuNode>* items = &bar;
        // Each level except the last selects or creates a submenu; the last becomes the item.
        // "Сервис\\-" thus gives a separator inside the "Сервис" menu.
        for (std::size_t level = 0; level + 1 < levels.size(); ++level)
            items = &SubMenu(*items, levels[level]).Children;
        if (last == "-")
            items->push_back({TMenuNode::TKind::Separator, last, -1, {}});
        else
            items->push_back({TMenuNode::TKind::Action, last, static_cast<int>(i), {}});
    }
    return bar;
}

}  // namespace tavra
