#pragma once
// Combo box operations of the administration dialogs over the database metadata: column lists
// with their hint, and table lists whose entries carry a layer table's ID and name.

#include <QComboBox>
#include <initializer_list>
#include <string>
#include <vector>

#include "search/addon_db_utils.h"

namespace ts {

// Fills every combo box with the table's accepted columns (the same names in each). The hint
// ("Всего: %d из %d", or an error text) becomes each box's tool tip and is shown when showHint
// is set. A missing table leaves the lists as they were; a host failure empties them. Never
// raises.
void FillFieldCombos(const TAddOnContext& addOn, const std::string& tableName,
                     std::initializer_list<QComboBox*> combos,
                     const std::vector<int>& acceptedTypes, bool showHint);

// An entry that shows the table's caption and carries its ID and name.
void AddLayerTableItem(QComboBox& combo, const TLayerTable& table);
// Empty for an index out of range.
std::string TableIdOfItem(const QComboBox& combo, int index);
std::string TableNameOfItem(const QComboBox& combo, int index);
// The first entry with exactly this ID; -1 when none.
int IndexOfTableId(const QComboBox& combo, const std::string& id);
// Selects the first entry whose text equals text without regard to letter case (the user's
// locale); selects nothing when there is none.
void SelectItemText(QComboBox& combo, const std::string& text);

}  // namespace ts
