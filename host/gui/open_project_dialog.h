#pragma once
// The dialog that chooses a project to open: Qt's own file dialog (so it speaks the user's
// language with Qt's translations), showing folders and Tavra projects only, and wide enough for
// its columns.

#include <QFileDialog>
#include <QString>

namespace tavra {

class TOpenProjectDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit TOpenProjectDialog(QWidget* parent);
};

// The chosen project's path; empty when the user cancelled.
QString ChooseProjectFile(QWidget* parent);

}  // namespace tavra
