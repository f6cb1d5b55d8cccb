#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    // Real widgets (and the module's windows and message boxes) without a display, and the same
    // on every machine; TS_TEST_PLATFORM=xcb runs them on a real X server instead.
    const char* platform = std::getenv("TS_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    // Cyrillic must upper-case and compare as a Russian user's machine does.
    ts::SetLocaleName("ru_RU");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
