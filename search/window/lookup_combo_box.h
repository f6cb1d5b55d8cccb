#pragma once
// An editable combo box over a lookup table: the user types part of a name, the drop-down list
// offers the names with the typed text at a word start, and the chosen name stands for all of
// its codes in the search.

#include <QComboBox>
#include <QEvent>
#include <string>

#include "search/lookup_entries.h"
#include "search/lookup_table_cache.h"
#include "search/value_list.h"

namespace ts {

class TLookupListModel;
class TLookupPopup;

// The registered event type of the SETLOOKUPCOMBOTEXT message: a box posts it to itself to set
// its text once the current event has been handled.
QEvent::Type SetLookupComboTextEventType();

class TLookupComboBox : public QComboBox {
    Q_OBJECT

public:
    // Lines the drop-down list has room for before typing grows it, and the most it grows to.
    static constexpr int kInitialDropDownLines = 8;
    static constexpr int kMaxDropDownLines = 10;

    explicit TLookupComboBox(QWidget* parent = nullptr);
    ~TLookupComboBox() override;

    // Offers the table's names, "< пусто >" first; the text and the choice are cleared. A
    // missing table is a programming error.
    void SetLookupTable(const TLookupTableCache* table);
    // The codes of the chosen name: none without a choice, the NULL token for "< пусто >".
    void GetCodes(TValueList* values) const;
    // The codes a search uses: the chosen name's; without a choice, those of the entry that the
    // text left in the box names (ignoring case). Text that names no entry is an error that
    // offers the similar names.
    void GetSearchCodes(const TTemplateItem& item, TValueList* values) const;

    // The chosen shown item, -1 for none. Choosing sets the text to the item's.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

    int ShownCount() const;
    std::string ShownText(int index) const;
    // The shown item that the closing list will choose, -1 for none.
    int Candidate() const { return candidate_; }
    const std::string& TypedText() const { return typedText_; }

    bool DroppedDown() const;
    int DropDownLines() const { return dropDownLines_; }
    TLookupPopup* Popup() const { return popup_; }
    QAbstractItemModel* ListModel() const;

    void showPopup() override;
    void hidePopup() override;

signals:
    // The text changed, by the user or by a choice.
    void Changed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class TPostedText { RestoreTyped, SelectWhole };
    struct TCaret {
        int position = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    void TextTyped(const QString& text);
    void OpenList();
    // Closes the list and chooses the candidate.
    void CloseUp();
    // Closes the list without choosing anything.
    void HideList();
    int VisibleLines() const;
    // The user moves the highlight in the open list; it becomes the candidate.
    void MoveCandidate(int delta);
    void PostText(TPostedText kind);
    void ApplyPostedText(TPostedText kind);
    void SetEditText(const std::string& text);

    TLookupEntries entries_;
    // Events can arrive while the constructor runs, before these exist.
    TLookupListModel* model_ = nullptr;  // child
    TLookupPopup* popup_ = nullptr;      // child window
    std::string typedText_;
    int candidate_ = -1;
    int itemIndex_ = -1;
    int dropDownLines_ = kInitialDropDownLines;
    bool busy_ = false;
    TCaret caret_;
};

}  // namespace ts
