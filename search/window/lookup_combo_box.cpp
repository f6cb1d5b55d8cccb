/*
 * Implements an editable combo box whose drop-down is its own popup over a filtered lookup list.
 * Typing refilters the entries, opens the list and picks a candidate. Closing the list with
 * CloseUp turns that candidate into the chosen item and its text. Text changes go through a custom
 * event posted to the box and applied after the current event is handled. While the list is open,
 * an application-wide event filter closes it on outside clicks and on window moves or
 * deactivation, and event() keeps the list keys from the window's shortcuts.
 */
#include "search/window/lookup_combo_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <algorithm>

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/window/lookup_list_model.h"
#include "search/window/lookup_popup.h"

namespace ts {
namespace {

constexpr char kUnit[] = "TemplateSearch";

// The event carries the TPostedText kind as an int; event() casts it back.
class TSetTextEvent : public QEvent {
public:
    explicit TSetTextEvent(int kind) : QEvent(SetLookupComboTextEventType()), Kind(kind) {}
    const int Kind;
};

// These are the keys that keyPressEvent handles while the list is open; event() claims them from
// shortcuts only then.
bool IsListKey(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
            return true;
        default:
            return false;
    }
}

// Restores the busy flag however the reaction ends.
class TBusy {
public:
    explicit TBusy(bool& flag) : flag_(flag) { flag_ = true; }
    ~TBusy() { flag_ = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& flag_;
};

}  // namespace

QEvent::Type SetLookupComboTextEventType() {
    // The type is registered on the first call and reused, so every box posts and recognizes the
    // same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TLookupComboBox::TLookupComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The box filters and chooses by itself: no completion and no items of QComboBox's own.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // The model and the popup are children of the box. The model is handed entries_, which
    // SetLookupTable fills.
    model_ = new TLookupListModel(entries_, this);
    popup_ = new TLookupPopup(model_, this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TLookupComboBox::TextTyped);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TLookupComboBox::Changed);
    // Hovering only moves the candidate; a click also closes the list and chooses the clicked row.
    connect(popup_, &TLookupPopup::RowHovered, this, [this](int row) { candidate_ = row; });
    connect(popup_, &TLookupPopup::RowClicked, this, [this](int row) {
        candidate_ = row;
        CloseUp();
    });
    // Registered once, before the first keystroke needs it.
    SetLookupComboTextEventType();
}

// OpenList installs this filter on the whole application, so it is removed here in case the box is
// destroyed with its list open.
TLookupComboBox::~TLookupComboBox() { qApp->removeEventFilter(this); }

QAbstractItemModel* TLookupComboBox::ListModel() const { return model_; }

void TLookupComboBox::SetLookupTable(const TLookupTableCache* table) {
    if (!table) throw EAssertionFailed("Invalid parametr", kUnit, __LINE__);
    HideList();
    entries_.SetLookupTable(*table);
    // An empty filter shows every entry.
    model_->SetShown(entries_.Filter(std::string()));
    itemIndex_ = -1;
    typedText_.clear();
    SetEditText(typedText_);
}

void TLookupComboBox::GetCodes(TValueList* values) const {
    TS_ASSERT(values != nullptr, kUnit);
    values->Values.clear();
    // itemIndex_ counts shown rows; EntryIndex maps that row to its entry in entries_.
    if (itemIndex_ < 0 || itemIndex_ >= ShownCount()) return;
    entries_.GetCodes(model_->EntryIndex(itemIndex_), *values);
}

void TLookupComboBox::GetSearchCodes(const TTemplateItem& item, TValueList* values) const {
    GetCodes(values);
    // Nothing more is looked up when an item is chosen, or when the text is empty or holds only
    // blanks and control characters.
    if (itemIndex_ >= 0 || std::all_of(typedText_.begin(), typedText_.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20;
        }))
        return;
    // Text kept after Esc closed the list would add no condition and list everything; it is
    // taken as the name it spells, and refused when it names nothing.
    entries_.GetCodes(entries_.EntryNamed(typedText_, item), *values);
}

void TLookupComboBox::SetItemIndex(int index) {
    HideList();
    // An index out of range clears both the choice and the text.
    itemIndex_ = index >= 0 && index < ShownCount() ? index : -1;
    candidate_ = itemIndex_;
    typedText_ = itemIndex_ >= 0 ? ShownText(itemIndex_) : std::string();
    SetEditText(typedText_);
}

int TLookupComboBox::ShownCount() const { return model_->ShownCount(); }

std::string TLookupComboBox::ShownText(int index) const { return model_->ShownText(index); }

bool TLookupComboBox::DroppedDown() const { return popup_ && popup_->isVisible(); }

void TLookupComboBox::showPopup() {
    // The arrow button opens a closed list and closes an open one.
    if (DroppedDown())
        CloseUp();
    else
        OpenList();
}

void TLookupComboBox::hidePopup() { CloseUp(); }

// With no shown entries the popup still gets 1 line; 15 entries with 8 lines allowed give 8.
int TLookupComboBox::VisibleLines() const { return std::clamp(ShownCount(), 1, dropDownLines_); }

void TLookupComboBox::OpenList() {
    popup_->ShowUnder(this, VisibleLines());
    // Clicks elsewhere close the list, as they would close a list of the system's.
    qApp->installEventFilter(this);
}

void TLookupComboBox::HideList() {
    // CloseUp also calls this. Unlike CloseUp, it changes neither itemIndex_ nor typedText_.
    qApp->removeEventFilter(this);
    popup_->hide();
}

void TLookupComboBox::CloseUp() {
    // Focus, hide and resize events call this too, so when the list is already closed it must not
    // touch the choice or the text.
    if (!DroppedDown()) return;
    HideList();
    itemIndex_ = candidate_ >= 0 && candidate_ < ShownCount() ? candidate_ : -1;
    typedText_ = itemIndex_ >= 0 ? ShownText(itemIndex_) : std::string();
    // The chosen text is written after the current event is handled, then selected whole.
    PostText(TPostedText::SelectWhole);
}

void TLookupComboBox::TextTyped(const QString& text) {
    if (busy_) return;
    TBusy busy(busy_);
    QLineEdit* edit = lineEdit();
    // The caret and selection are saved before anything changes them, so ApplyPostedText can
    // restore them.
    caret_ = {edit->cursorPosition(), edit->selectionStart(), edit->selectionLength()};
    typedText_ = text.toStdString();
    // The filter is given UpperCase of the typed text.
    model_->SetShown(entries_.Filter(UpperCase(typedText_)));
    // The list was rebuilt, so nothing in it is chosen any more.
    itemIndex_ = -1;
    // Typing only grows the list, to one line more than the shown count and at most
    // kMaxDropDownLines: with 8 lines, 3 shown entries keep 8 and 12 raise it to 10.
    const int needed = std::min(ShownCount() + 1, kMaxDropDownLines);
    if (dropDownLines_ < needed) dropDownLines_ = needed;
    OpenList();
    // Only the first two shown texts decide the candidate.
    std::vector<std::string> firstShown;
    for (int i = 0; i < std::min(ShownCount(), 2); ++i) firstShown.push_back(ShownText(i));
    candidate_ = ChooseCandidate(firstShown, typedText_);
    // The typed text and the saved caret are applied again by a posted event, after the line edit
    // has finished handling the keystroke.
    PostText(TPostedText::RestoreTyped);
}

void TLookupComboBox::MoveCandidate(int delta) {
    const int rows = ShownCount();
    if (rows == 0) return;
    // From the candidate, not from the list's highlight, which the posted text event may not
    // have set yet.
    const int from = candidate_ >= 0 && candidate_ < rows ? candidate_ : (delta > 0 ? -1 : rows);
    // Without a candidate, the move starts just outside the list, so Down reaches row 0 and Up the
    // last row. The clamp stops at the ends: PageDown from row 2 of 5 with 10 page rows lands on
    // row 4.
    candidate_ = std::clamp(from + delta, 0, rows - 1);
    popup_->Highlight(candidate_);
}

void TLookupComboBox::PostText(TPostedText kind) {
    // The queue takes ownership of the event, which comes back through event().
    QCoreApplication::postEvent(this, new TSetTextEvent(static_cast<int>(kind)));
}

void TLookupComboBox::ApplyPostedText(TPostedText kind) {
    TBusy busy(busy_);
    QLineEdit* edit = lineEdit();
    // After a choice, only the whole text is set and selected; the highlight and the caret are
    // left alone.
    if (kind == TPostedText::SelectWhole) {
        SetEditText(typedText_);
        edit->selectAll();
        return;
    }
    // Otherwise the candidate is highlighted, the view is scrolled to the top, and the typed text
    // is put back with its caret.
    popup_->Highlight(candidate_);
    popup_->View()->scrollToTop();
    SetEditText(typedText_);
    // For example, a selection of length 3 from position 2, with the caret at 2, is set as start 5
    // and length -3, which leaves the caret at 2.
    if (caret_.selectionLength > 0) {
        // Keep the caret at the end of the selection where it was.
        if (caret_.position == caret_.selectionStart)
            edit->setSelection(caret_.selectionStart + caret_.selectionLength,
                               -caret_.selectionLength);
        else
            edit->setSelection(caret_.selectionStart, caret_.selectionLength);
    } else {
        // Without a selection, only the caret position is restored.
        edit->setCursorPosition(caret_.position);
    }
}

void TLookupComboBox::SetEditText(const std::string& text) {
    // setText emits textChanged, and with it Changed, but not textEdited, so setting text here
    // never refilters the list.
    lineEdit()->setText(QString::fromStdString(text));
}

bool TLookupComboBox::event(QEvent* event) {
    if (event->type() == SetLookupComboTextEventType()) {
        ApplyPostedText(static_cast<TPostedText>(static_cast<TSetTextEvent*>(event)->Kind));
        return true;
    }
    // While the list is open its keys belong to the box, not to the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && DroppedDown() &&
        IsListKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override sends the key to keyPressEvent instead of a shortcut.
        event->accept();
        return true;
    }
    return QComboBox::event(event);
}

void TLookupComboBox::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (DroppedDown()) {
        switch (e->key()) {
            case Qt::Key_Escape:
                // Esc closes without choosing and puts the typed text back at once, not through a
                // posted event.
                HideList();
                SetEditText(typedText_);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_F4:
                CloseUp();
                return;
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Alt+Up or Alt+Down closes the list and chooses, as F4 does.
                if (alt) {
                    CloseUp();
                    return;
                }
                MoveCandidate(e->key() == Qt::Key_Up ? -1 : 1);
                return;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // The page keys move by the number of rows the popup shows in a page.
                MoveCandidate(e->key() == Qt::Key_PageUp ? -popup_->PageRows()
                                                         : popup_->PageRows());
                return;
            default:
                break;
        }
    } else if (e->key() == Qt::Key_F4 || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        // With the list closed, F4 and the arrow keys only open it; other keys go to QComboBox.
        OpenList();
        return;
    }
    QComboBox::keyPressEvent(e);
}

bool TLookupComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events for every object in the application, and it always returns false, so
    // it never consumes one.
    if (!DroppedDown()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Presses on the box, its children, the popup or the popup's children leave the list
            // open.
            if (widget && widget != this && !isAncestorOf(widget) && widget != popup_ &&
                !popup_->isAncestorOf(widget))
                CloseUp();
            break;
        }
        case QEvent::WindowDeactivate:
        case QEvent::Move:
            // Only a move or deactivation of the box's own top-level window closes the list.
            if (watched == window()) CloseUp();
            break;
        default:
            break;
    }
    return false;
}

void TLookupComboBox::focusOutEvent(QFocusEvent* event) {
    // Losing focus, being hidden or being resized chooses the candidate the same way Enter does.
    CloseUp();
    QComboBox::focusOutEvent(event);
}

void TLookupComboBox::hideEvent(QHideEvent* event) {
    CloseUp();
    QComboBox::hideEvent(event);
}

void TLookupComboBox::resizeEvent(QResizeEvent* event) {
    CloseUp();
    QComboBox::resizeEvent(event);
}

}  // namespace ts
