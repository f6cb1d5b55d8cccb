#pragma once
// Typing and pressing keys as a user does, into whatever has the keyboard focus; posted events
// run between keys as the event loop runs them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QTest>

namespace ts::test {

// One key at a time: QTest's own typing knows only ASCII.
inline void Type(const QString& text) {
    for (const QChar c : text) {
        // Asked again for every key: typing may move the focus.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
        // A key's code is its upper-case character.
        QTest::sendKeyEvent(QTest::Click, focus, static_cast<Qt::Key>(c.toUpper().unicode()),
                            QString(c), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
}

// A key (with modifiers) to the widget that has the keyboard focus, then the events it posted.
inline void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
}

}  // namespace ts::test
