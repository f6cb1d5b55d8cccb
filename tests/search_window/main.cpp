#include <gtest/gtest.h>

#include <QApplication>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Cyrillic must upper-case and compare as a Russian user's machine does.
    ts::SetLocaleName("ru_RU");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
