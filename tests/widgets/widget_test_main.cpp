/*
 * Runs every widget test on Qt's offscreen platform, set before QApplication exists, under ru_RU
 * locale rules.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/locale_rules.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ts::SetLocaleName("ru_RU");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
