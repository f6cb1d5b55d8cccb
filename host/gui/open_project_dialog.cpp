#include "host/gui/open_project_dialog.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include "host/project/project_probe.h"

namespace tavra {
namespace {

// Leaves out files that are not projects; a file's answer is kept until it changes.
class TProjectFilesOnly final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        if (!info.isFile()) return true;
        const QString path = info.absoluteFilePath();
        const QDateTime changed = info.lastModified();
        const auto known = answers_.constFind(path);
        if (known != answers_.cend() && known->first == changed) return known->second;
        const bool project = IsProjectFile(path.toStdString());
        answers_.insert(path, {changed, project});
        return project;
    }

private:
    mutable QHash<QString, std::pair<QDateTime, bool>> answers_;
};

}  // namespace

TOpenProjectDialog::TOpenProjectDialog(QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Открыть проект")) {
    setObjectName("openProjectDialog");
    // The platform's own dialog would neither take the filter nor speak through Qt's
    // translations.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters({QStringLiteral("Проекты Tavra (*.tavra *.sqlite *.db)")});
    setProxyModel(new TProjectFilesOnly(this));
    setViewMode(QFileDialog::Detail);
    resize(820, 520);
    // Names get the room; size, kind and date keep what they need.
    if (auto* files = findChild<QTreeView*>("treeView")) {
        files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < files->header()->count(); ++column)
            files->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QString ChooseProjectFile(QWidget* parent) {
    TOpenProjectDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace tavra
