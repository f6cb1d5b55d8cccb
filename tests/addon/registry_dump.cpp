/*
 * Walks the three roots in a fixed order (CR, then LM, then CU) and turns each into indented text
 * by depth-first recursion. Equal text therefore means equal keys, equal values and the same sub
 * key order. The root itself, passed as an empty key, prints no line.
 */
#include "tests/addon/registry_dump.h"

namespace ts::test {
namespace {

void DumpKey(const TRegistry& registry, TRegistryRoot root, const std::string& key,
             const std::string& shown, std::string& out) {
    if (!key.empty()) {
        out += shown + "\n";
        for (const auto& name : registry.ValueNames(root, key))
            out += "  " + (name.empty() ? std::string("@") : name) + "=" +
                   registry.ReadString(root, key, name).value_or("?") + "\n";
    }
    for (const auto& sub : registry.SubKeyNames(root, key))
        DumpKey(registry, root, JoinRegistryPath({key, sub}), shown + "\\" + sub, out);
}

}  // namespace

std::string DumpRegistry(const TRegistry& registry) {
    std::string out;
    DumpKey(registry, TRegistryRoot::ClassesRoot, "", "CR", out);
    DumpKey(registry, TRegistryRoot::LocalMachine, "", "LM", out);
    DumpKey(registry, TRegistryRoot::CurrentUser, "", "CU", out);
    return out;
}

}  // namespace ts::test
