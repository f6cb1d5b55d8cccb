#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    // Cyrillic must upper-case and compare as a Russian user's machine does.
    ts::SetLocaleName("ru_RU");
    // The module links Qt; nothing here may need a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
