/*
 * Fills and reads the Qt combo boxes of the administration dialogs. Column lists come from
 * ListTableFields and share one hint, set as each box's tool tip. Table entries show a layer
 * table's caption and keep its ID and name in two item data roles. The lookup helpers read those
 * roles back by index or search them for an ID.
 */
#include "search/window/db_combos.h"

#include <QSignalBlocker>
#include <QToolTip>

#include "platform/locale_rules.h"

namespace ts {
namespace {

// Every entry made by AddLayerTableItem carries both roles, and TableIdOfItem, TableNameOfItem and
// IndexOfTableId read them back.
constexpr int kTableIdRole = Qt::UserRole;
constexpr int kTableNameRole = Qt::UserRole + 1;

std::string ItemText(const QComboBox& combo, int index, int role) {
    // An index out of range yields an empty string, so callers may pass -1 for a box with nothing
    // selected.
    if (index < 0 || index >= combo.count()) return {};
    return combo.itemData(index, role).toString().toStdString();
}

}  // namespace

void FillFieldCombos(const TAddOnContext& addOn, const std::string& tableName,
                     std::initializer_list<QComboBox*> combos,
                     const std::vector<int>& acceptedTypes, bool showHint) {
    const TTableFields fields = ListTableFields(addOn, tableName, acceptedTypes);
    if (fields.Outcome != TTableFields::NotFound) {
        QStringList names;
        for (const std::string& n : fields.Names) names << QString::fromStdString(n);
        for (QComboBox* combo : combos) {
            // Repainting is paused while the list is replaced. The index is then set to -1, so no
            // column is chosen after a refill.
            combo->setUpdatesEnabled(false);
            combo->clear();
            combo->addItems(names);
            combo->setCurrentIndex(-1);
            combo->setUpdatesEnabled(true);
        }
    }
    if (!showHint) return;
    const QString hint = QString::fromStdString(fields.Hint);
    for (QComboBox* combo : combos) {
        combo->setToolTip(hint);
        // The tip pops up only for a box on screen, placed just under its lower left corner.
        if (combo->isVisible())
            QToolTip::showText(combo->mapToGlobal(QPoint(0, combo->height())), hint, combo);
    }
}

void AddLayerTableItem(QComboBox& combo, const TLayerTable& table) {
    combo.addItem(QString::fromStdString(table.Caption));
    const int index = combo.count() - 1;
    combo.setItemData(index, QString::fromStdString(table.ID), kTableIdRole);
    combo.setItemData(index, QString::fromStdString(table.Name), kTableNameRole);
}

std::string TableIdOfItem(const QComboBox& combo, int index) {
    return ItemText(combo, index, kTableIdRole);
}

std::string TableNameOfItem(const QComboBox& combo, int index) {
    return ItemText(combo, index, kTableNameRole);
}

int IndexOfTableId(const QComboBox& combo, const std::string& id) {
    for (int i = 0; i < combo.count(); ++i)
        if (ItemText(combo, i, kTableIdRole) == id) return i;
    return -1;
}

void SelectItemText(QComboBox& combo, const std::string& text) {
    for (int i = 0; i < combo.count(); ++i) {
        // The first match by SameText is selected; when nothing matches, the index becomes -1 and
        // the box shows no choice.
        if (SameText(combo.itemText(i).toStdString(), text)) {
            combo.setCurrentIndex(i);
            return;
        }
    }
    combo.setCurrentIndex(-1);
}

}  // namespace ts
