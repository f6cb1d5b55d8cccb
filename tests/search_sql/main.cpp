/*
 * Runs the search SQL tests with Russian locale rules.
 */
#include <gtest/gtest.h>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    // Set before any test runs, so every test starts under ru_RU.
    ts::SetLocaleName("ru_RU");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
