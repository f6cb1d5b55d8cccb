#pragma once
// The administrator's dialog for all search data of the project: the templates and their
// usages with add, edit, delete and a test search, and whether only the database administrator
// may change them. It works on a copy and hands it back only when the stored image differs.

#include <QString>

#include "model/template_search_data.h"
#include "search/addon_context.h"
#include "widgets/control_group.h"
#include "widgets/dll_form.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace ts {

class TXListView;

class TTemplateSearchOptionsForm : public TDllForm {
    Q_OBJECT

public:
    explicit TTemplateSearchOptionsForm(QWidget* owner = OwnerWindow());
    ~TTemplateSearchOptionsForm() override;

    // The context must outlive the dialog; the data is copied.
    void SetData(const TAddOnContext& addOn, const TTemplateSearchData& given);
    // True when the working copy's stored image differs from given's.
    bool Differs(const TTemplateSearchData& given) const;
    // When it differs, target becomes a copy of the working data and the result is true.
    bool GetData(TTemplateSearchData& target) const;

    const TTemplateSearchData& WorkingData() const { return working_; }

protected:
    bool CloseQuery(int result) override;

private:
    void BuildControls();
    void FillTemplateList();
    void FillUsageList();
    void UpdateButtons();

    void AddTemplateButtonClick();
    void EditTemplateButtonClick();
    void DeleteTemplateButtonClick();
    void TemplateTestButtonClick();
    void AddUsageButtonClick();
    void EditUsageButtonClick();
    void DeleteUsageButtonClick();

    const TAddOnContext* addOn_ = nullptr;
    TTemplateSearchData working_;
    TTemplateSearchData initial_;

    QTabWidget* pages_ = nullptr;
    TXListView* templateList_ = nullptr;
    TXListView* usageList_ = nullptr;
    QPushButton* editTemplateButton_ = nullptr;
    QPushButton* editUsageButton_ = nullptr;
    QCheckBox* adminModeCheckBox_ = nullptr;
    TControlGroup templateButtons_;
    TControlGroup usageButtons_;
};

}  // namespace ts
