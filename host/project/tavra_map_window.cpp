/*
 * Creating the view captures only the session.
 */
#include "host/project/tavra_map_window.h"

#include "host/project/tavra_map_view.h"

namespace tavra {

ts::ComPtr<ts::ITavraMapView> TTavraMapWindow::View() {
    return ts::MakeCom<TTavraMapView>(session_);
}

}  // namespace tavra
