/*
 * The active map window exists only while a project is open and the session names an active map.
 */
#include "host/project/tavra_main_window.h"

#include "host/project/tavra_map_window.h"

namespace tavra {

ts::ComPtr<ts::ITavraMapWindow> TTavraMainWindow::ActiveMapWindow() {
    if (!session_->HasProject() || session_->ActiveMapId().empty()) return nullptr;
    return ts::MakeCom<TTavraMapWindow>(session_);
}

}  // namespace tavra
