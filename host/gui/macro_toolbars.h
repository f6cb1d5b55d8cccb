#pragma once
// Which toolbar carries which macro's button. A macro names its toolbar; a macro that has a
// button image but names no toolbar goes to a toolbar named after its add-on, so that no image
// is lost; a macro with neither has no button (it is run from its menu).

#include <string>
#include <vector>

#include "host/addons/host_addons.h"

namespace tavra {

struct TToolbarSpec {
    std::string Name;
    std::vector<int> Macros;  // indexes into the macro list, in list order
};

// Toolbars in order of first mention; names compare exactly.
std::vector<TToolbarSpec> BuildToolbarSpecs(const std::vector<THostMacro>& macros);

}  // namespace tavra
