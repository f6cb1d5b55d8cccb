#pragma once
// The administrator's editor of one search template: its name, how its command appears in the
// host (menu path, toolbar, icon, hot key) and its ordered fields, each with a name, whether it
// is searched, and an optional lookup table with its code and name columns. All edits go to a
// copy; Save hands the copy back only when its stored image differs.

#include <QString>
#include <functional>
#include <string>

#include "model/search_template.h"
#include "search/addon_context.h"
#include "widgets/control_group.h"
#include "widgets/dll_form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeySequenceEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

namespace ts {

class TXListView;

class TSearchTemplateForm : public TDllForm {
    Q_OBJECT

public:
    explicit TSearchTemplateForm(QWidget* owner = OwnerWindow());
    ~TSearchTemplateForm() override;

    // The context and the template are not kept beyond the dialog's life; the template is
    // copied.
    void Init(const TAddOnContext& addOn, const TSearchTemplate& source);
    // Stores the shown field and the boxes into the working copy; when its stored image
    // differs from target's, target becomes a copy of it and the result is true.
    bool Save(TSearchTemplate& target);

    const TSearchTemplate& WorkingTemplate() const { return working_; }

    // Picks the icon file; empty when the user cancelled. Tests replace it.
    std::function<QString(QWidget* parent)> IconFileChooser;

    // Row caption of the field at position index (from 0).
    static QString ItemCaption(int index, const std::string& name);

private:
    void BuildControls();
    void FillItemList(QTreeWidgetItem* keyRow);
    void ShowItem(QTreeWidgetItem* row);
    void ShowLookupTable(const std::string& tableName);
    void StoreItem();
    void UpdateControls();
    void RenewCaption(QTreeWidgetItem* row);

    void ItemListFocusChanged(QTreeWidgetItem* row);
    void ItemNameEdited(const QString& text);
    void LookupCheckClicked();
    void LookupTableActivated();
    void AddItemClick();
    void DeleteItemClick();
    void MoveItem(int delta);
    void ShowIconMenu();
    void ChooseIcon();
    void ClearIcon();
    void ShowIcon();

    bool eventFilter(QObject* watched, QEvent* event) override;

    const TAddOnContext* addOn_ = nullptr;
    TSearchTemplate working_;
    // The row whose field the field group shows; null when none.
    QTreeWidgetItem* currentRow_ = nullptr;
    bool deletingRow_ = false;

    QLineEdit* templateNameEdit_ = nullptr;
    QLineEdit* menuPathEdit_ = nullptr;
    QLineEdit* toolbarNameEdit_ = nullptr;
    QToolButton* toolbarIconButton_ = nullptr;
    QKeySequenceEdit* hotKeyEdit_ = nullptr;
    TXListView* itemList_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QGroupBox* itemGroup_ = nullptr;
    QLineEdit* itemNameEdit_ = nullptr;
    QCheckBox* searchableCheck_ = nullptr;
    QCheckBox* lookupCheck_ = nullptr;
    QComboBox* lookupTableCombo_ = nullptr;
    QComboBox* lookupCodeFieldCombo_ = nullptr;
    QComboBox* lookupNameFieldCombo_ = nullptr;
    QAction* moveUpAction_ = nullptr;
    QAction* moveDownAction_ = nullptr;

    TControlGroup itemControls_;
    TControlGroup lookupTableControls_;
    TControlGroup lookupFieldControls_;
};

}  // namespace ts
