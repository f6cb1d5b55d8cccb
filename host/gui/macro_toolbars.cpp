/*
 * Groups macro indexes by toolbar name. A macro with no toolbar name but a nonzero BitmapId goes
 * under its add-on's name; a macro with neither gets no toolbar.
 */
#include "host/gui/macro_toolbars.h"

#include <algorithm>

namespace tavra {

std::vector<TToolbarSpec> BuildToolbarSpecs(const std::vector<THostMacro>& macros) {
    std::vector<TToolbarSpec> toolbars;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const THostMacro& m = macros[i];
        std::string name = m.ToolbarName;
        if (name.empty() && m.BitmapId != 0) name = m.AddOnName;
        if (name.empty()) continue;
        // The search is linear with exact name comparison, so the toolbars keep the order in which
        // their names first appear.
        auto it = std::find_if(toolbars.begin(), toolbars.end(),
                               [&](const TToolbarSpec& t) { return t.Name == name; });
        if (it == toolbars.end()) it = toolbars.insert(toolbars.end(), {name, {}});
        it->Macros.push_back(static_cast<int>(i));
    }
    return toolbars;
}

}  // namespace tavra
