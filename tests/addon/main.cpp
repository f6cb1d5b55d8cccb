#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    // Cyrillic must upper-case and compare as a Russian user's machine does.
    ts::SetLocaleName("ru_RU");
    // The module's commands open windows and message boxes: offscreen, no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
