#pragma once
// The base of the add-on's windows: a top-level window owned (as its transient parent) by the
// host window that the add-on was given when it connected, with a modal run of its own and
// error messages in a message box owned by the window.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>

class QEventLoop;
class QPushButton;

namespace ts {

class TDllForm : public QWidget {
    Q_OBJECT

public:
    // Modal results, as the dialogs of the platform number them.
    static constexpr int kModalOk = 1;
    static constexpr int kModalCancel = 2;

    // Owned by owner (default: the module-wide owner window); a plain top-level window when
    // there is none.
    explicit TDllForm(QWidget* owner = OwnerWindow());
    ~TDllForm() override;

    // Set when the add-on connects to a host, cleared (null) when it disconnects.
    static void SetOwnerWindow(QWidget* owner);
    static QWidget* OwnerWindow();
    // The host's title, the caption of the add-on's message boxes; empty: the application's
    // display name.
    static void SetApplicationTitle(const QString& title);
    static QString ApplicationTitle();

    // Shows the window modally and runs until EndModal (or closing the window, which gives
    // kModalCancel); the window is hidden again before the result is returned.
    int ShowModal();
    bool IsModal() const { return modalLoop_ != nullptr; }
    void EndModal(int result);

    // Centres the window on the screen of its owner (else the primary screen); dialogs call it
    // once their size is set.
    void CenterOnScreen();

    // A dialog's default and cancel buttons: Enter presses ok and Esc presses cancel wherever
    // the focus is; ok ends the modal run with kModalOk and cancel with kModalCancel.
    void SetDialogButtons(QPushButton* ok, QPushButton* cancel);

    // Where error texts go; tests install a hook to capture them instead of blocking on a
    // modal box. An empty hook restores the message box.
    using TErrorBoxHook = std::function<void(QWidget* owner, const QString& text)>;
    static void SetErrorBoxHook(TErrorBoxHook hook);
    void ShowError(const std::string& text);

    // Runs an event handler: an error it raises is shown to the user instead of leaving the
    // event loop.
    template <class Handler>
    void RunGuarded(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& e) {
            ShowError(e.what());
        }
    }

protected:
    // Asked before a modal run ends with result; false keeps the window open.
    virtual bool CloseQuery(int /*result*/) { return true; }
    // Whether a modeless window is destroyed when it is closed.
    virtual bool FreeOnClose() const { return false; }
    void closeEvent(QCloseEvent* event) override;
    // The window type the constructor chose (owned or not), for a form setting its own hints.
    Qt::WindowFlags WindowType() const { return windowFlags() & Qt::WindowType_Mask; }

private:
    QEventLoop* modalLoop_ = nullptr;
    int modalResult_ = 0;
};

}  // namespace ts
