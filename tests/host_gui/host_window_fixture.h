#pragma once
// The host window over a project, with the add-ons registered in the test's registry loaded and
// connected, shown on the offscreen platform.

#include <QMenu>
#include <memory>
#include <string>

#include "host/addons/host_addons.h"
#include "host/gui/main_window.h"
#include "tests/host_gui/gui_fixture.h"

namespace tavra::test {

class THostWindowTest : public TGuiTest {
protected:
    void TearDown() override;

    // Register the add-ons first. Errors go to the window's message boxes unless
    // recordErrors: then they are only kept in the session's log.
    void Open(const std::string& project, const std::string& user = "", bool recordErrors = true);

    // The menu bar's menu, or a menu's submenu, with this text; fails the test when missing.
    QMenu* Menu(const QString& text, QWidget* in = nullptr) const;
    // "Text|Text [Ctrl+A]|-|Submenu >" for a menu bar or menu.
    static std::string Items(QWidget* container);

    ts::ComPtr<THostSession> session_;
    std::unique_ptr<THostAddOns> addOns_;
    // Goes before addOns_: the add-ons' windows are its children.
    std::unique_ptr<TMainWindow> window_;
};

}  // namespace tavra::test
