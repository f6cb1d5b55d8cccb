#pragma once
// The text (title) of a host window, which in this host is a QWidget.

#include <cstddef>
#include <string>

#include "addon/interfaces/gv_framework.h"

namespace ts {

// At most maxChars characters; empty for no window.
std::string WindowText(WindowHandle window, std::size_t maxChars);

}  // namespace ts
