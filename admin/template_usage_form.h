#pragma once
// The administrator's editor of one template usage: its template, its layer, and for every field
// of the template the layer's table and column that hold the value with the matching options.
// Works on its own copy of the usage; Save writes the copy back only when its stored image
// differs.
//
// Use: create, set the caption (setWindowTitle), Init, ShowModal, Save after kModalOk.
//
// A usage whose template is not in the list (names compared without regard to case) opens with
// no template chosen: its links are listed but not shown, so they reach Save unchanged until a
// template is chosen, which replaces them.

#include <memory>
#include <string>

#include "model/search_template_list.h"
#include "model/template_usage.h"
#include "search/addon_context.h"
#include "widgets/control_group.h"
#include "widgets/dll_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;

namespace ts {

class TXListView;

class TTemplateUsageForm : public TDllForm {
    Q_OBJECT

public:
    explicit TTemplateUsageForm(QWidget* owner = OwnerWindow());
    ~TTemplateUsageForm() override;

    // addOn and templates are not owned and must outlive the dialog; usage is copied.
    void Init(const TAddOnContext& addOn, const TSearchTemplateList& templates,
              const TTemplateUsage& usage);
    // Takes in the shown link; true (and usage replaced) when the edited copy stores other bytes.
    bool Save(TTemplateUsage& usage);

    const TTemplateUsage& WorkingUsage() const { return *workingUsage_; }

    // The handlers of the dialog's controls, named after them.
    void TemplateComboChange();
    void SelectLayerButtonClick();
    void LinkTableComboChange();
    void LinkListChange(QTreeWidgetItem* focused);

private:
    void CreateControls();
    void SetTabOrder();
    const TSearchTemplate* SelectedTemplate() const;
    TTemplateFieldLink* LinkOfRow(const QTreeWidgetItem* row) const;
    void FillLinkList();
    void FillTableCombo();
    void FillFieldCombo();
    void ShowLink(QTreeWidgetItem* row);
    void StoreLink();
    void UpdateControls();

    const TAddOnContext* addOn_ = nullptr;
    const TSearchTemplateList* templates_ = nullptr;
    std::unique_ptr<TTemplateUsage> workingUsage_;
    // The row whose link the link group shows; null when none.
    QTreeWidgetItem* currentRow_ = nullptr;
    // Whether the template field of the shown link is searched (true without such a field).
    bool currentItemSearchable_ = true;

    TControlGroup linkListControls_;
    TControlGroup tableControls_;
    TControlGroup fieldControls_;
    TControlGroup optionControls_;
    TControlGroup modeControls_;

    QLabel* templateLabel_ = nullptr;
    QComboBox* templateCombo_ = nullptr;
    QLabel* layerLabel_ = nullptr;
    QLineEdit* layerEdit_ = nullptr;
    QPushButton* selectLayerButton_ = nullptr;
    QLabel* linkListLabel_ = nullptr;
    TXListView* linkList_ = nullptr;
    QGroupBox* linkGroup_ = nullptr;
    QLabel* linkTableLabel_ = nullptr;
    QComboBox* linkTableCombo_ = nullptr;
    QLabel* linkFieldLabel_ = nullptr;
    QComboBox* linkFieldCombo_ = nullptr;
    QCheckBox* caseInsensitiveCheck_ = nullptr;
    QCheckBox* partialValueCheck_ = nullptr;
    QRadioButton* partialAnyRadio_ = nullptr;
    QRadioButton* partialWordRadio_ = nullptr;
    QRadioButton* partialValueRadio_ = nullptr;
    QCheckBox* castRequiredCheck_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

}  // namespace ts
