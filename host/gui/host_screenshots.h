#pragma once
// Pictures of the host for review, taken without a display (QWidget::grab works offscreen).

#include <QString>
#include <string>
#include <vector>

#include "host/project/host_session.h"

namespace tavra {

class TMainWindow;

inline constexpr char kHostPicture[] = "host.png";
inline constexpr char kSearchWindowPicture[] = "search-window.png";
inline constexpr char kLayerChooserPicture[] = "layer-chooser.png";
inline constexpr char kSearchInTreePicture[] = "search-in-tree.png";

// The search window's picture: runs the first search template of the project through its macro
// ("TemplateSearch1"), types "1" into its first plain edit box and runs Find (with the boxes
// empty instead when that finds nothing), selects all found objects on the map and writes the
// window to dir/search-window.png. False, with nothing written, when there is no project or no
// such macro, or when no window opened.
bool CaptureSearchWindow(TMainWindow& window, THostSession& session, const QString& dir);

// The add-on's layer chooser over the session's project, its first layer selected, written to
// dir/layer-chooser.png; then the chooser's search in tree ("Найти ...") with "вод" typed into
// its filter, written to dir/search-in-tree.png. The add-on shows the chooser only deep inside
// its administration dialogs, so the pictures make its dialogs here, over the session, from the
// add-on's widget library. Returns the files written (none without a project). Host failures
// while the chooser is filled pass on.
std::vector<std::string> CaptureLayerChooser(THostSession& session, const QString& dir);

// Shows the window with the whole map, runs CaptureSearchWindow and CaptureLayerChooser, then
// writes dir/host.png (creating dir). Returns the files written. Raises EError when a picture
// cannot be written.
std::vector<std::string> WriteScreenshots(TMainWindow& window, THostSession& session,
                                          const std::string& dir);

}  // namespace tavra
