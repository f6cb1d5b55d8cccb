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
inline constexpr char kOptionsPicture[] = "options.png";
inline constexpr char kTemplateEditorPicture[] = "template-editor.png";
inline constexpr char kUsageEditorPicture[] = "usage-editor.png";
inline constexpr char kLayerChooserPicture[] = "layer-chooser.png";
inline constexpr char kSearchInTreePicture[] = "search-in-tree.png";
inline constexpr char kOpenDialogPicture[] = "open-dialog.png";

// The search window's picture: runs the first search template of the project through its macro
// ("TemplateSearch1"), types "1" into its first plain edit box and runs Find (with the boxes
// empty instead when that finds nothing), selects all found objects on the map and writes the
// window to dir/search-window.png. False, with nothing written, when there is no project or no
// such macro, or when no window opened.
bool CaptureSearchWindow(TMainWindow& window, THostSession& session, const QString& dir);

// The add-on's administration dialogs as an administrator goes through them from the options
// macro: the options (dir/options.png), the first template's editor (template-editor.png), the
// first usage's editor (usage-editor.png), its layer chooser (layer-chooser.png) and the
// chooser's search in tree with "вод" typed into its filter (search-in-tree.png); each is then
// cancelled, so nothing is changed. Returns the files written: none without a project or the
// macro, or when the user may not open the options.
std::vector<std::string> CaptureAdministration(TMainWindow& window, THostSession& session,
                                               const QString& dir);

// The open dialog over the project's folder, as "Открыть проект" shows it: dir/open-dialog.png.
void CaptureOpenDialog(TMainWindow& window, THostSession& session, const QString& dir);

// Shows the window with the whole map, runs CaptureSearchWindow, CaptureAdministration and
// CaptureOpenDialog, then writes dir/host.png (creating dir). Returns the files written. Raises EError when a picture
// cannot be written.
std::vector<std::string> WriteScreenshots(TMainWindow& window, THostSession& session,
                                          const std::string& dir);

}  // namespace tavra
