#pragma once
// The search window's pictograms, drawn in code: the four toolbar images and the window icon.

#include <QIcon>

namespace ts {

enum class TToolbarImage { Find = 0, LocateOnMap = 1, CopyList = 2, SelectAll = 3 };

QIcon ToolbarImage(TToolbarImage image);
QIcon SearchWindowIcon();

}  // namespace ts
