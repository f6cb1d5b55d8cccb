/*
 * Gives each test a fresh temporary folder and points TAVRA_REGISTRY at a registry file inside it.
 * TearDown undoes both.
 */
#include "tests/addon/addon_test_fixture.h"

#include <cstdlib>

namespace ts::test {

void AddOnTest::SetUp() {
    char pattern[] = "/tmp/addon_tests.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    registryFile_ = dir_ / "registry";
    setenv("TAVRA_REGISTRY", registryFile_.c_str(), 1);
}

void AddOnTest::TearDown() {
    unsetenv("TAVRA_REGISTRY");
    std::filesystem::remove_all(dir_);
}

}  // namespace ts::test
