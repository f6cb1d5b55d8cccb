#include <gtest/gtest.h>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    // Cyrillic must upper-case and compare as a Russian user's machine does.
    ts::SetLocaleName("ru_RU");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
