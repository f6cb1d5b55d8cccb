#pragma once
// What a user does in the window tests, beyond QTest's single events; modal windows are driven
// with tests/support/modal_window.h.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "tests/support/modal_window.h"

namespace ts::test {

// A double click as the window system delivers it: press, release, double click, release.
// (QTest's mouseDClick sends the double click event alone.)
inline void DoubleClick(QWidget* widget, QPoint pos,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(widget, Qt::LeftButton, modifiers, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, modifiers, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, pos);
}

}  // namespace ts::test
