#pragma once
// Whether a file is a Tavra project, asked without opening it as one: for lists of files to
// offer, where other SQLite files (the user's settings among them) must not appear.

#include <string>

namespace tavra {

// A readable SQLite file with the project's map table. Never raises.
bool IsProjectFile(const std::string& path);

}  // namespace tavra
