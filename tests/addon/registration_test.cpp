// Registration through the module's own entry points, into the test's registry file.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/addon/addon_test_fixture.h"
#include "tests/addon/loaded_module.h"
#include "tests/addon/registry_dump.h"

namespace ts::test {
namespace {

const std::string kId = "{5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F13}";

// Expected dump after DllRegisterServer: the CLSID parent key, then the class key with the
// description as its default value, then its InprocServer32 key whose default value is the module
// path. The last two literals join at compile time.
std::string ClassKeys() {
    return "CR\\CLSID\n"
           "CR\\CLSID\\" +
           kId +
           "\n"
           "  @=" +
           kDescription +
           "\n"
           "CR\\CLSID\\" +
           kId +
           "\\InprocServer32\n"
           "  @=" TS_MODULE_PATH "\n";
}

// Expected dump of the add-on keys: one line for each ancestor key, built up piece by piece, then
// the class key with its description and Active value.
std::string AddOnKeys(const std::string& base, const char* active) {
    std::string out;
    std::string key = "LM";
    for (const char* piece : {"Software", "Varnel", "GIS"})
        out += (key += std::string("\\") + piece) + "\n";
    std::size_t start = 0;
    while (start < base.size()) {
        // A find result of npos is capped at the size, so the last piece runs to the end. E.g.
        // base "AppliedAddOns\X" gives "AppliedAddOns" (end 13, start 14), then "X" (end 15), and
        // the loop stops at start 16.
        const std::size_t end = std::min(base.find('\\', start), base.size());
        out += (key += "\\" + base.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out + key + "\\" + kId + "\n  @=" + kDescription + "\n  Active=" + active + "\n";
}

std::string FileText(const std::filesystem::path& file) {
    // Binary mode, so the comparison with the damaged text is byte for byte.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using RegistrationTest = AddOnTest;

TEST_F(RegistrationTest, RegisterServerWritesExactlyTheTwoClassKeys) {
    LoadedModule module;
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    EXPECT_EQ(DumpRegistry(Registry()), ClassKeys());
    // Registering again changes nothing.
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    EXPECT_EQ(DumpRegistry(Registry()), ClassKeys());
}

TEST_F(RegistrationTest, AddOnKeysFollowTheIdAndTheActiveFlag) {
    struct Case {
        const char* id;
        std::int32_t active;
        std::string base;
        const char* stored;
    };
    const Case cases[] = {
        {nullptr, 1, "AddOns", "1"},       {"", 1, "AddOns", "1"},
        {nullptr, -1, "AddOns", "1"},  // any non-zero Boolean is true
        {"X", 0, "AppliedAddOns\\X", "0"}, {"Tavra.Editor", 7, "AppliedAddOns\\Tavra.Editor", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id ? c.id : "(none)");
        // Each case starts from no registry file, so keys from an earlier case cannot show in this
        // dump.
        std::filesystem::remove(registryFile_);
        LoadedModule module;
        ASSERT_EQ(module.GvDllRegisterAddOn(c.id, c.active), S_OK);
        EXPECT_EQ(DumpRegistry(Registry()), AddOnKeys(c.base, c.stored));
    }
}

TEST_F(RegistrationTest, RegisteringAgainOverwritesActive) {
    LoadedModule module;
    ASSERT_EQ(module.GvDllRegisterAddOn(nullptr, 1), S_OK);
    // An empty id writes the same key as a null one, so this overwrites Active with 0 and adds no
    // second key.
    ASSERT_EQ(module.GvDllRegisterAddOn("", 0), S_OK);
    EXPECT_EQ(DumpRegistry(Registry()), AddOnKeys("AddOns", "0"));
    ASSERT_EQ(module.GvDllRegisterAddOn(nullptr, 1), S_OK);
    EXPECT_EQ(DumpRegistry(Registry()), AddOnKeys("AddOns", "1"));
}

TEST_F(RegistrationTest, UnregisterRemovesTheClassKeysAndLeavesTheAddOnKeys) {
    LoadedModule module;
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    ASSERT_EQ(module.GvDllRegisterAddOn(nullptr, 1), S_OK);
    ASSERT_EQ(module.DllUnregisterServer(), S_OK);
    // The CLSID parent key stays; only the class key beneath it goes.
    EXPECT_EQ(DumpRegistry(Registry()), "CR\\CLSID\n" + AddOnKeys("AddOns", "1"));
    // Nothing left to remove is no error.
    EXPECT_EQ(module.DllUnregisterServer(), S_OK);
}

TEST_F(RegistrationTest, ADamagedRegistryFailsEveryEntryPointAndStaysAsItWas) {
    // A file whose section names an unknown root; after every entry point fails, its bytes must be
    // unchanged.
    const std::string damaged = "Tavra Registry 1\n[HKEY_NOWHERE\\A]\n";
    std::ofstream(registryFile_, std::ios::binary) << damaged;
    LoadedModule module;
    EXPECT_EQ(module.DllRegisterServer(), E_FAIL);
    EXPECT_EQ(module.DllUnregisterServer(), E_FAIL);
    EXPECT_EQ(module.GvDllRegisterAddOn(nullptr, 1), E_FAIL);
    EXPECT_EQ(module.GvDllRegisterAddOn("X", 1), E_FAIL);
    EXPECT_EQ(FileText(registryFile_), damaged);
}

}  // namespace
}  // namespace ts::test
