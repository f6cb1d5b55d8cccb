#include "widgets/dll_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMessageBox>

namespace ts {
namespace {

QPointer<QWidget>& Owner() {
    static QPointer<QWidget> owner;
    return owner;
}

TDllForm::TErrorBoxHook& ErrorBoxHook() {
    static TDllForm::TErrorBoxHook hook;
    return hook;
}

}  // namespace

TDllForm::TDllForm(QWidget* owner) : QWidget(owner, Qt::Window) {}

TDllForm::~TDllForm() {
    // A window destroyed during its modal run must not leave the run waiting for it.
    if (modalLoop_) modalLoop_->exit(kModalCancel);
}

void TDllForm::SetOwnerWindow(QWidget* owner) { Owner() = owner; }

QWidget* TDllForm::OwnerWindow() { return Owner().data(); }

int TDllForm::ShowModal() {
    QEventLoop loop;
    modalLoop_ = &loop;
    modalResult_ = 0;
    QPointer<TDllForm> self(this);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    const int result = loop.exec(QEventLoop::DialogExec);
    if (!self) return result;
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TDllForm::EndModal(int result) {
    modalResult_ = result;
    if (modalLoop_) modalLoop_->exit(result);
}

void TDllForm::SetErrorBoxHook(TErrorBoxHook hook) { ErrorBoxHook() = std::move(hook); }

void TDllForm::ShowError(const std::string& text) {
    const QString message = QString::fromStdString(text);
    if (ErrorBoxHook()) {
        ErrorBoxHook()(this, message);
        return;
    }
    QMessageBox::critical(this, QApplication::applicationDisplayName(), message);
}

void TDllForm::closeEvent(QCloseEvent* event) {
    if (IsModal()) {
        EndModal(kModalCancel);
    } else if (FreeOnClose()) {
        deleteLater();
    }
    QWidget::closeEvent(event);
}

}  // namespace ts
