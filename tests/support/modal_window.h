#pragma once
// Drives a modal window that the code under test opens: the step runs inside the window's own
// modal loop as soon as the active modal window is the expected one. A step that never gets its
// window, or leaves it open, closes it after a few seconds, so a failing test cannot hang.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace ts::test {

inline void WhenModalWindow(std::function<bool(QWidget*)> expected,
                            std::function<void(QWidget*)> step, std::string what) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, tries, expected = std::move(expected), step = std::move(step),
                      what = std::move(what)] {
                         QWidget* window = QApplication::activeModalWidget();
                         if (window && expected(window)) {
                             timer->stop();
                             timer->deleteLater();
                             EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
                             QPointer<QWidget> guarded(window);
                             step(window);
                             QTimer::singleShot(10000, [guarded] {
                                 if (!guarded || !guarded->isVisible()) return;
                                 ADD_FAILURE() << "the modal window stayed open";
                                 guarded->close();
                             });
                             return;
                         }
                         if (++*tries > 500) {
                             timer->stop();
                             timer->deleteLater();
                             ADD_FAILURE() << "the modal window never came: " << what;
                             if (window) window->close();
                         }
                     });
    timer->start();
}

// A window of a class this test links.
template <class Window>
void WhenModal(std::function<void(Window*)> step) {
    WhenModalWindow([](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; },
                    [step = std::move(step)](QWidget* w) { step(qobject_cast<Window*>(w)); },
                    Window::staticMetaObject.className());
}

// A window of the module, known by its object name (its class lives in the module).
inline void WhenModalNamed(const char* objectName, std::function<void(QWidget*)> step) {
    const QString name = QString::fromUtf8(objectName);
    WhenModalWindow([name](QWidget* w) { return w->objectName() == name; }, std::move(step),
                    objectName);
}

// The next message box: its "text/caption" goes to asked, then button is pressed.
inline void AnswerMessageBox(QMessageBox::StandardButton button, std::string* asked) {
    WhenModalWindow([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [button, asked](QWidget* w) {
                        auto* box = qobject_cast<QMessageBox*>(w);
                        if (asked)
                            *asked = box->text().toStdString() + "/" +
                                     box->windowTitle().toStdString();
                        box->button(button)->click();
                    },
                    "a message box");
}

}  // namespace ts::test
