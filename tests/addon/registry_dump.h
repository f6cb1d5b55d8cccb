#pragma once
// The whole registry as text, one line per key and per value, to compare with what a test
// expects in one piece:
//   CR\CLSID
//   CR\CLSID\{ID}
//     @=description

#include <string>

#include "platform/registry.h"

namespace ts::test {

std::string DumpRegistry(const TRegistry& registry);

}  // namespace ts::test
