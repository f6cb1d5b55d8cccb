#pragma once
// The end user's search window for one template: a labelled box per searchable field above,
// the objects found below, a toolbar and a status line. From here the user finds objects,
// sorts them by a column, shows one on the map, selects them all on the map and copies the list.
//
// The add-on creates one per template, calls Initialize once and shows it; Esc hides it with
// its values and results kept, Ctrl+W or closing destroys it (Destroying is emitted first).
// Run with ShowModal, Esc and Ctrl+W end the run with result 1 instead.

#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "addon/interfaces/tavra_automation.h"
#include "model/search_template.h"
#include "model/template_usage_list.h"
#include "search/lookup_table_cache.h"
#include "search/map_object_link_list.h"
#include "search/value_list.h"
#include "search/window/field_box_layout.h"
#include "search/window/search_list_model.h"
#include "widgets/dll_form.h"

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace ts {

class TLookupComboBox;
class TPane;
class TPaneFrame;
class TSearchListView;

class TTemplateSearchForm : public TDllForm {
    Q_OBJECT

public:
    enum class TAction {
        FocusFieldBoxItem,
        FocusSearchResults,
        Find,
        LocateOnMap,
        CopyResultsToClipboard,
        CloseForm,
        HideForm,
        SelectAll,
    };

    explicit TTemplateSearchForm(QWidget* owner = OwnerWindow());
    ~TTemplateSearchForm() override;

    // The one setup call, before the window is shown. The template and the usages are not
    // owned and must outlive the window. Errors name the template on an added line.
    void Initialize(ComPtr<ITavraApplication> host, const TSearchTemplate* searchTemplate,
                    const TTemplateUsageList* usages);
    const TSearchTemplate* Template() const { return template_; }

    // The action handlers. They raise errors; run through the window's actions (keys, toolbar)
    // an error is shown in a message box.
    void FocusFieldBoxItemExecute();
    void FocusSearchResultsExecute();
    void HideFormExecute();
    void CloseFormExecute();
    void FindExecute();
    void LocateOnMapExecute();
    void CopyResultsToClipboardExecute();
    void SelectAllExecute();

    // Ctrl+0 in a field box asks for an empty value; true when the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // One value list per template item, in template order.
    void CollectValues(TValueLists& values) const;
    // Fits the columns to their captions and texts: of all rows, or of the rows in sight.
    static void FitColumns(TSearchListView* view, bool allRows);
    // The host deleted a map object: it leaves the results.
    void RemoveObject(const std::string& objectId);
    // Sorts by a column, keeping the selected object selected.
    void SearchListViewColumnClick(int column);
    // The texts of one list row, asked for when the row is painted.
    TListItem SearchListViewData(int row) const;
    // The selected found object's ID; false when no found object is selected.
    bool GetSelectedObject(std::string& objectId) const;
    // Shows FoundObjects as they are now. Public for benchmarks.
    void ShowResults();

    QAction* Action(TAction action) const { return actions_[static_cast<std::size_t>(action)]; }
    int FieldBoxCount() const { return static_cast<int>(fieldBoxes_.size()); }
    QWidget* FieldBox(int i) const { return fieldBoxes_[static_cast<std::size_t>(i)].box; }
    QLabel* FieldLabel(int i) const { return fieldLabels_[static_cast<std::size_t>(i)]; }
    QScrollArea* FieldsBox() const { return fieldsBox_; }
    TSearchListView* SearchListView() const { return searchListView_; }
    TSearchListModel* SearchListModel() const { return searchListModel_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QString StatusText() const;
    TPane* FindPane() const { return findPane_; }
    bool Searching() const { return searching_; }
    TMapObjectLinkList& FoundObjects() { return *foundObjects_; }

signals:
    // The window is being destroyed; it is still whole while this is emitted.
    void Destroying(ts::TTemplateSearchForm* form);

protected:
    bool FreeOnClose() const override { return true; }
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class TBoxKind { Edit, Lookup };
    struct TFieldBox {
        std::string name;
        QWidget* box = nullptr;
        QLineEdit* edit = nullptr;
        TLookupComboBox* combo = nullptr;
    };

    void CreateActions();
    void CreateToolBar();
    QAction* MakeAction(TAction id, const QString& caption, const QString& hint);
    void PlaceChildren();

    QWidget* AddFieldBox(const std::string& caption, TBoxKind kind, QWidget*& firstBox);
    void ArrangeFieldBoxes();
    void AnchorFieldBoxes();
    void FitHeightToFields();
    void UpdateFieldColors();
    void ReadStoredPlace();
    void WriteStoredPlace();
    std::string SettingsKey(const char* name) const;

    void LocateSelected();
    int SelectedRow() const;
    void PostSelectRow(int row);
    void SelectRowMessage(int row);
    void SearchListViewEnter();
    void SearchListViewExit();
    void SetStatusText(const QString& text);

    ComPtr<ITavraApplication> host_;
    const TSearchTemplate* template_ = nullptr;
    const TTemplateUsageList* usages_ = nullptr;
    std::unique_ptr<TMapObjectLinkList> foundObjects_;
    std::unique_ptr<TLookupCache> lookupCache_;
    bool searching_ = false;
    std::vector<QLabel*> fieldLabels_;
    std::vector<TFieldBox> fieldBoxes_;
    TFieldBoxArrangement arrangement_;

    // Children of the window.
    std::array<QAction*, 8> actions_{};
    QToolBar* toolBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    TPaneFrame* paneFrame_ = nullptr;
    TPane* findPane_ = nullptr;
    TPane* resultsPane_ = nullptr;
    QScrollArea* fieldsBox_ = nullptr;
    QWidget* fieldsContent_ = nullptr;
    QWidget* searchPanel_ = nullptr;
    TSearchListView* searchListView_ = nullptr;
    TSearchListModel* searchListModel_ = nullptr;
};

}  // namespace ts
