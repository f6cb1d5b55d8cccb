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

// The search window's picture: runs the first search template of the project through its macro
// ("TemplateSearch1"), types "1" into its first plain edit box and runs Find (with the boxes
// empty instead when that finds nothing), selects all found objects on the map and writes the
// window to dir/search-window.png. False, with nothing written, when there is no project or no
// such macro, or when no window opened.
bool CaptureSearchWindow(TMainWindow& window, THostSession& session, const QString& dir);

// Shows the window with the whole map, runs CaptureSearchWindow, then writes dir/host.png
// (creating dir). Returns the files written. Raises EError when a picture cannot be written.
std::vector<std::string> WriteScreenshots(TMainWindow& window, THostSession& session,
                                          const std::string& dir);

}  // namespace tavra
