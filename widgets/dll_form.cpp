/*
 * Implements the add-on window base. The owner window, caption title and error hook are
 * module-wide function-local statics shared by every form. ShowModal runs a nested event loop that
 * EndModal, closeEvent or the destructor ends. SetDialogButtons wires ok and cancel to EndModal by
 * click and by keyboard. modalLoop_ points at the running loop only during a run, and IsModal,
 * EndModal and closeEvent all test it.
 */
#include "widgets/dll_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace ts {
namespace {

// A QPointer, so a host window destroyed without a later SetOwnerWindow(nullptr) reads as null
// instead of dangling.
QPointer<QWidget>& Owner() {
    static QPointer<QWidget> owner;
    return owner;
}

QString& Title() {
    static QString title;
    return title;
}

TDllForm::TErrorBoxHook& ErrorBoxHook() {
    static TDllForm::TErrorBoxHook hook;
    return hook;
}

}  // namespace

namespace {

// An owned window is a dialog to the window system: on X11 only dialogs are marked as their
// owner's transients, which keeps them above the owner and makes them go and come back with it.
// It keeps a normal window's buttons.
Qt::WindowFlags FlagsFor(const QWidget* owner) {
    if (!owner) return Qt::Window;
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
}

}  // namespace

TDllForm::TDllForm(QWidget* owner) : QWidget(owner, FlagsFor(owner)) {}

TDllForm::~TDllForm() {
    // A window destroyed during its modal run must not leave the run waiting for it.
    if (modalLoop_) modalLoop_->exit(kModalCancel);
}

void TDllForm::SetOwnerWindow(QWidget* owner) { Owner() = owner; }

QWidget* TDllForm::OwnerWindow() { return Owner().data(); }

void TDllForm::SetApplicationTitle(const QString& title) { Title() = title; }

QString TDllForm::ApplicationTitle() {
    return Title().isEmpty() ? QApplication::applicationDisplayName() : Title();
}

int TDllForm::ShowModal() {
    QEventLoop loop;
    modalLoop_ = &loop;
    modalResult_ = 0;
    // The destructor exits the loop, so the form may be gone when exec returns; self tells the two
    // cases apart.
    QPointer<TDllForm> self(this);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    const int result = loop.exec(QEventLoop::DialogExec);
    // Destroyed during the run: no member may be touched, so the loop's own exit code is returned,
    // which is kModalCancel when the destructor ended it.
    if (!self) return result;
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    // The recorded result is returned, not the loop's; the two agree when EndModal or closeEvent
    // ended the run.
    return modalResult_;
}

void TDllForm::EndModal(int result) {
    // Outside a modal run nothing is asked and only the result is recorded; inside one, CloseQuery
    // may veto and the run goes on.
    if (modalLoop_ && !CloseQuery(result)) return;
    modalResult_ = result;
    if (modalLoop_) modalLoop_->exit(result);
}

void TDllForm::CenterOnScreen() {
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TDllForm::SetDialogButtons(QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { EndModal(kModalOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { EndModal(kModalCancel); });
    // Return is the main key and Enter the keypad one; the enabled check keeps either from ending
    // the run while ok is disabled.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, ok, [ok] {
            if (ok->isEnabled()) ok->click();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
}

void TDllForm::SetErrorBoxHook(TErrorBoxHook hook) { ErrorBoxHook() = std::move(hook); }

void TDllForm::ShowError(const std::string& text) {
    const QString message = QString::fromStdString(text);
    if (ErrorBoxHook()) {
        ErrorBoxHook()(this, message);
        return;
    }
    QMessageBox::critical(this, ApplicationTitle(), message);
}

void TDllForm::closeEvent(QCloseEvent* event) {
    if (IsModal()) {
        // Closing a modal window counts as cancel, and CloseQuery can keep it open by having the
        // event ignored.
        if (!CloseQuery(kModalCancel)) {
            event->ignore();
            return;
        }
        modalResult_ = kModalCancel;
        modalLoop_->exit(kModalCancel);
    } else if (FreeOnClose()) {
        // Deferred, so the form outlives the close event still being handled.
        deleteLater();
    }
    QWidget::closeEvent(event);
}

}  // namespace ts
