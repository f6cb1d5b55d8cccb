/*
 * A search window built from a search template: it has an edit or lookup box per searchable item
 * and a virtual results list whose rows are read from foundObjects_. Initialize must run once
 * after construction; it builds the boxes and columns, sizes the window and restores the stored
 * place. FindExecute collects the box values, runs the template search into foundObjects_ and
 * shows the results. The list then drives locating on the map, selecting all objects, sorting by a
 * column and copying. Enter belongs to Find while the focus is outside the list and to LocateOnMap
 * while it is inside.
 */
#include "search/window/template_search_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/errors.h"
#include "platform/locale_rules.h"
#include "search/display_texts.h"
#include "search/results_text.h"
#include "search/template_search_run.h"
#include "search/window/column_fit.h"
#include "search/window/form_rect_text.h"
#include "search/window/lookup_combo_box.h"
#include "search/window/search_list_view.h"
#include "search/window/toolbar_images.h"
#include "widgets/pane.h"
#include "widgets/pane_frame.h"

namespace ts {
namespace {

constexpr char kUnit[] = "TemplateSearch";
constexpr int kSettingsScope = 3;
constexpr int kSettingsFlags = 0;

constexpr char kSearchingText[] = "Поиск ...";
constexpr char kNothingFoundText[] = "Не найдено ни одного объекта";
constexpr char kObjectDeletedText[] = "Ошибка позиционирования объекта: объект удален.";

QEvent::Type SelectRowEventType() {
    // The type is registered once, on first use, so every TSelectRowEvent and the check in event()
    // share it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Carries a row to select later. Posting it lets the model change first, and SelectRowMessage
// checks the row against the count at delivery.
class TSelectRowEvent : public QEvent {
public:
    explicit TSelectRowEvent(int row) : QEvent(SelectRowEventType()), Row(row) {}
    const int Row;
};

// The hourglass for the length of a search, whichever way the search ends.
class THourglass {
public:
    // Each construction pushes one override cursor and the destructor pops it, so an exception
    // still restores the cursor.
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

QList<QKeySequence> EnterKeys() {
    // Return and the keypad Enter both count as Enter.
    return {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

QString FoundText(int count) { return QStringLiteral("Найдено объектов: %1").arg(count); }

}  // namespace

TTemplateSearchForm::TTemplateSearchForm(QWidget* owner)
    : TDllForm(owner),
      foundObjects_(std::make_unique<TMapObjectLinkList>()),
      lookupCache_(std::make_unique<TLookupCache>()) {
    setWindowFlags(WindowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowIcon(SearchWindowIcon());
    setMinimumSize(102, 106);

    toolBar_ = new QToolBar(this);
    statusBar_ = new QStatusBar(this);
    statusLabel_ = new QLabel(statusBar_);
    statusBar_->addWidget(statusLabel_, 1);

    paneFrame_ = new TPaneFrame(this);
    paneFrame_->SetSplitType(TSplitType::stVSplit);
    paneFrame_->SetFullResize(true);
    findPane_ = new TPane(paneFrame_);
    resultsPane_ = new TPane(paneFrame_);

    fieldsBox_ = new QScrollArea(paneFrame_);
    fieldsBox_->setFrameShape(QFrame::NoFrame);
    // The content keeps the size set by ArrangeFieldBoxes and AnchorFieldBoxes instead of
    // following the scroll area, so a tall set of fields scrolls.
    fieldsBox_->setWidgetResizable(false);
    fieldsContent_ = new QWidget;
    fieldsBox_->setWidget(fieldsContent_);
    // The filter re-anchors the boxes whenever the visible width changes; see eventFilter.
    fieldsBox_->viewport()->installEventFilter(this);
    findPane_->SetMinSize(15);
    findPane_->SetCaption(QStringLiteral("Параметры"));
    findPane_->SetCaptionVisible(false);
    findPane_->SetControl(fieldsBox_);

    searchPanel_ = new QWidget(paneFrame_);
    searchListView_ = new TSearchListView(searchPanel_);
    auto* panelLayout = new QVBoxLayout(searchPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(searchListView_);
    // The model asks this window for row texts, so rows are read from foundObjects_ only when
    // painted.
    searchListModel_ =
        new TSearchListModel([this](int row) { return SearchListViewData(row); }, this);
    searchListView_->setModel(searchListModel_);
    resultsPane_->SetMinSize(60);
    resultsPane_->SetCaptionVisible(false);
    resultsPane_->SetControl(searchPanel_);
    // Set once both panes exist: the last pane of a frame always holds 100 %.
    findPane_->SetPercent(38);
    resultsPane_->SetPercent(100);

    connect(searchListView_, &TSearchListView::Entered, this,
            &TTemplateSearchForm::SearchListViewEnter);
    connect(searchListView_, &TSearchListView::Exited, this,
            &TTemplateSearchForm::SearchListViewExit);
    // A double-click does what the LocateOnMap action does.
    connect(searchListView_, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded([this] { LocateOnMapExecute(); }); });
    connect(searchListView_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        RunGuarded([this, column] { SearchListViewColumnClick(column); });
    });

    CreateActions();
    CreateToolBar();
    // A default place; ReadStoredPlace may later replace it with the template's stored one.
    setGeometry(335, 179, 430, 248);
    PlaceChildren();
}

TTemplateSearchForm::~TTemplateSearchForm() {
    // Emitted first, while the window is still whole.
    emit Destroying(this);
    try {
        // The place is written only while the host has an active database, matching what
        // Initialize requires.
        if (host_ && host_->ActiveDb()) WriteStoredPlace();
    } catch (const std::exception&) {
        // Nobody is left to tell; the stored place only saves the user some dragging.
    }
    // The children die after this object's members; a focus change among them must not call
    // back into a window that is half gone.
    searchListView_->disconnect(this);
    searchListView_->header()->disconnect(this);
    for (const TFieldBox& field : fieldBoxes_) field.box->disconnect(this);
}

QAction* TTemplateSearchForm::MakeAction(TAction id, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, this);
    if (!hint.isEmpty()) action->setToolTip(hint);
    // A window shortcut context together with addAction on the window makes the shortcut work from
    // any child, with or without a toolbar button.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    // Actions are kept by id for Action() and for the shortcut scan in eventFilter; the id must
    // fit actions_.
    actions_[static_cast<std::size_t>(id)] = action;
    return action;
}

void TTemplateSearchForm::CreateActions() {
    QAction* a = MakeAction(TAction::FocusFieldBoxItem, QStringLiteral("Alt+1"), {});
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_1));
    connect(a, &QAction::triggered, this,
            [this] { RunGuarded([this] { FocusFieldBoxItemExecute(); }); });

    a = MakeAction(TAction::FocusSearchResults, QStringLiteral("Alt+2"), {});
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_2));
    connect(a, &QAction::triggered, this,
            [this] { RunGuarded([this] { FocusSearchResultsExecute(); }); });

    a = MakeAction(TAction::Find, Text(kSearchingText), Text(kSearchingText));
    a->setIcon(ToolbarImage(TToolbarImage::Find));
    // Find starts out owning both Enter keys; SearchListViewEnter hands them to LocateOnMap while
    // the list has the focus.
    a->setShortcuts(EnterKeys());
    connect(a, &QAction::triggered, this, [this] { RunGuarded([this] { FindExecute(); }); });

    a = MakeAction(TAction::LocateOnMap, QStringLiteral("Спозицонировать"),
                   QStringLiteral("Спозицонировать на карте"));
    a->setIcon(ToolbarImage(TToolbarImage::LocateOnMap));
    connect(a, &QAction::triggered, this, [this] { RunGuarded([this] { LocateOnMapExecute(); }); });

    a = MakeAction(TAction::CopyResultsToClipboard, QStringLiteral("Копировать список"),
                   QStringLiteral("Копировать список в буфер обмена"));
    a->setIcon(ToolbarImage(TToolbarImage::CopyList));
    // An edit box would take Ctrl+C for itself; eventFilter claims it for this action during
    // ShortcutOverride.
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(a, &QAction::triggered, this,
            [this] { RunGuarded([this] { CopyResultsToClipboardExecute(); }); });

    a = MakeAction(TAction::CloseForm, QStringLiteral("CloseForm"), {});
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(a, &QAction::triggered, this, [this] { RunGuarded([this] { CloseFormExecute(); }); });

    a = MakeAction(TAction::HideForm, QStringLiteral("HideForm"), {});
    // Escape only hides the window; Ctrl+W closes it.
    a->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(a, &QAction::triggered, this, [this] { RunGuarded([this] { HideFormExecute(); }); });

    a = MakeAction(TAction::SelectAll, QStringLiteral("Выделить все объекты"),
                   QStringLiteral("Выделить все объекты"));
    a->setIcon(ToolbarImage(TToolbarImage::SelectAll));
    // Stays disabled until a search finds something; FindExecute enables it.
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this] { RunGuarded([this] { SelectAllExecute(); }); });
}

void TTemplateSearchForm::CreateToolBar() {
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto add = [this](TAction id) {
        toolBar_->addAction(Action(id));
        // The button widget exists only once the action is added, so its size is fixed afterwards.
        toolBar_->widgetForAction(Action(id))->setFixedSize(28, 26);
    };
    add(TAction::Find);
    toolBar_->addSeparator();
    add(TAction::LocateOnMap);
    add(TAction::CopyResultsToClipboard);
    toolBar_->addSeparator();
    add(TAction::SelectAll);
}

void TTemplateSearchForm::PlaceChildren() {
    // Placed by hand rather than by a layout so that the sizes hold before the window is
    // shown, when Initialize measures them.
    const int toolHeight = toolBar_->sizeHint().height();
    const int statusHeight = statusBar_->sizeHint().height();
    // The toolbar goes on top, the status bar at the bottom and the pane frame in between. The max
    // keeps the frame's height from going negative when the window is shorter than both bars.
    toolBar_->setGeometry(0, 0, width(), toolHeight);
    statusBar_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    paneFrame_->setGeometry(0, toolHeight, width(),
                            std::max(0, height() - toolHeight - statusHeight));
    paneFrame_->Realign();
}

void TTemplateSearchForm::resizeEvent(QResizeEvent* event) {
    TDllForm::resizeEvent(event);
    PlaceChildren();
}

void TTemplateSearchForm::Initialize(ComPtr<ITavraApplication> host,
                                     const TSearchTemplate* searchTemplate,
                                     const TTemplateUsageList* usages) {
    TS_ASSERT(host != nullptr, kUnit);
    ComPtr<ITavraDb> db = host->ActiveDb();
    TS_ASSERT(db != nullptr, kUnit);
    TS_ASSERT(searchTemplate != nullptr, kUnit);
    TS_ASSERT(usages != nullptr, kUnit);
    TS_ASSERT(lookupCache_ != nullptr, kUnit);
    host_ = std::move(host);
    template_ = searchTemplate;
    usages_ = usages;
    // Any std::exception raised while building is rethrown as EError with the template's name
    // appended, so the message says which template failed.
    try {
        QWidget* firstBox = nullptr;
        for (int i = 0; i < template_->Count(); ++i) {
            const TTemplateItem& item = template_->Items(i);
            // Only searchable items get a box, but every item gets a column below.
            if (!item.Searchable) continue;
            if (item.LookupTable.empty()) {
                AddFieldBox(item.Name, TBoxKind::Edit, firstBox);
            } else {
                // The combo box keeps a pointer to this table, so the table's cache must outlive
                // the box.
                TLookupTableCache& table = lookupCache_->GetTable(*db, item);
                auto* combo = static_cast<TLookupComboBox*>(
                    AddFieldBox(item.Name, TBoxKind::Lookup, firstBox));
                combo->SetLookupTable(&table);
            }
        }
        // The focus goes to the first box made, if any item was searchable.
        if (firstBox) firstBox->setFocus();

        std::vector<std::string> captions;
        for (int i = 0; i < template_->Count(); ++i) captions.push_back(template_->Items(i).Name);
        searchListModel_->SetColumns(std::move(captions));
        // The list has no rows yet, so only the captions have text to measure.
        FitColumns(searchListView_, true);

        // The boxes are placed before the height is fitted to them. The stored place is read last,
        // so a saved size wins over the fitted one.
        ArrangeFieldBoxes();
        FitHeightToFields();
        ReadStoredPlace();
    } catch (const std::exception& e) {
        throw EError(std::string(e.what()) + "\n\rШаблон: " + template_->Name);
    }
}

QWidget* TTemplateSearchForm::AddFieldBox(const std::string& caption, TBoxKind kind,
                                          QWidget*& firstBox) {
    auto* label = new QLabel(Text(caption), fieldsContent_);
    // Sized to its text now, so ArrangeFieldBoxes can read its width.
    label->adjustSize();
    label->show();
    fieldLabels_.push_back(label);

    TFieldBox field;
    field.name = caption;
    if (kind == TBoxKind::Edit) {
        field.edit = new QLineEdit(fieldsContent_);
        field.box = field.edit;
        connect(field.edit, &QLineEdit::textChanged, this, &TTemplateSearchForm::UpdateFieldColors);
    } else {
        field.combo = new TLookupComboBox(fieldsContent_);
        field.box = field.combo;
        connect(field.combo, &TLookupComboBox::Changed, this,
                &TTemplateSearchForm::UpdateFieldColors);
    }
    // Sized to its hint now, for the same measuring.
    field.box->resize(field.box->sizeHint());
    field.box->show();
    // Key preview: the window sees the box's keys first.
    field.box->installEventFilter(this);
    // Tab goes from box to box in creation order and from each new box to the list. Example: with
    // boxes A and B the chain becomes A, B, list.
    if (!fieldBoxes_.empty()) QWidget::setTabOrder(fieldBoxes_.back().box, field.box);
    QWidget::setTabOrder(field.box, searchListView_);
    fieldBoxes_.push_back(field);
    // The out parameter records the first box made, across all calls from Initialize.
    if (!firstBox) firstBox = field.box;
    // For the Lookup kind this is the TLookupComboBox, so Initialize's cast holds.
    return field.box;
}

void TTemplateSearchForm::ArrangeFieldBoxes() {
    // AddFieldBox pushes labels and boxes in pairs, so index i of each belongs together.
    TS_ASSERT(fieldBoxes_.size() == fieldLabels_.size(), kUnit);
    std::vector<TSizeI> labels, boxes;
    for (const QLabel* label : fieldLabels_) labels.push_back({label->width(), label->height()});
    for (const TFieldBox& field : fieldBoxes_)
        boxes.push_back({field.box->width(), field.box->height()});
    // The arrangement is kept for AnchorFieldBoxes and FitHeightToFields.
    arrangement_ = PlaceFieldBoxes(labels, boxes, fieldsBox_->width());
    const auto place = [](QWidget* w, const TPlaceI& p) {
        w->setGeometry(p.left, p.top, p.width, p.height);
    };
    for (std::size_t i = 0; i < fieldBoxes_.size(); ++i) {
        place(fieldLabels_[i], arrangement_.labels[i]);
        place(fieldBoxes_[i].box, arrangement_.boxes[i]);
    }
    fieldsContent_->resize(fieldsBox_->width(),
                           NeededFieldsHeight(FieldBoxCount(), arrangement_.rowHeight));
    // The find pane cannot be dragged smaller than the arrangement needs.
    findPane_->SetMinSize(arrangement_.paneMinSize);
}

void TTemplateSearchForm::AnchorFieldBoxes() {
    // The boxes are anchored to both sides of their holder, so they follow its width.
    const int width = fieldsBox_->viewport()->width();
    fieldsContent_->resize(width, fieldsContent_->height());
    // All boxes get one width from the arrangement; their heights stay.
    const int boxWidth = FieldBoxWidth(arrangement_, width);
    for (const TFieldBox& field : fieldBoxes_) field.box->resize(boxWidth, field.box->height());
}

void TTemplateSearchForm::FitHeightToFields() {
    const int needed = NeededFieldsHeight(FieldBoxCount(), arrangement_.rowHeight);
    // The window grows or shrinks by the gap between the needed field height and the scroll area's
    // height. Example: needing 120 pixels in a 90-pixel area adds 30.
    resize(width(), height() + needed - fieldsBox_->height());
    // Called directly so the children take the new size at once, before the window is shown.
    PlaceChildren();
}

void TTemplateSearchForm::UpdateFieldColors() {
    const QColor highlight = palette().color(QPalette::Highlight);
    for (const TFieldBox& field : fieldBoxes_) {
        if (!field.edit) continue;
        QPalette p = field.edit->palette();
        // An edit whose text equals kEmptyText is drawn in the highlight colour; any other text
        // uses the application's normal text colour for an edit. Lookup boxes are skipped.
        p.setColor(QPalette::Text, field.edit->text() == Text(kEmptyText)
                                       ? highlight
                                       : QApplication::palette(field.edit).color(QPalette::Text));
        field.edit->setPalette(p);
    }
}

std::string TTemplateSearchForm::SettingsKey(const char* name) const {
    // Keys hang under the template's name, so each template keeps its own place.
    return "SearchTemplate\\" + template_->Name + "\\" + name;
}

void TTemplateSearchForm::ReadStoredPlace() {
    ComPtr<ITavraSettings> settings = host_->Settings();
    const QRect g = geometry();
    // TFormRect holds right and bottom edges, not sizes: a window at 335,179 sized 430 by 248
    // gives right 765 and bottom 427.
    const TFormRect current{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    const TFormRect r = ParseFormRect(
        settings->ReadString(kSettingsScope, kSettingsFlags, SettingsKey("FormRect")), current);
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    PlaceChildren();
    const std::optional<int> percent = ParseStoredInteger(
        settings->ReadString(kSettingsScope, kSettingsFlags, SettingsKey("FindPanePercent")));
    // Without a stored integer the pane keeps its current percent.
    findPane_->SetPercent(percent ? *percent : findPane_->Percent());
}

void TTemplateSearchForm::WriteStoredPlace() {
    ComPtr<ITavraSettings> settings = host_->Settings();
    const QRect g = geometry();
    // Writes the same two keys ReadStoredPlace reads, in the same edge format.
    settings->WriteString(
        kSettingsScope, kSettingsFlags, SettingsKey("FormRect"),
        FormRectText({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}));
    settings->WriteString(kSettingsScope, kSettingsFlags, SettingsKey("FindPanePercent"),
                          std::to_string(findPane_->Percent()));
}

void TTemplateSearchForm::CollectValues(TValueLists& values) const {
    // Makes one value list per template item, in template order, so the lists line up with the
    // items even where an item has no box.
    for (int i = 0; i < template_->Count(); ++i) {
        const TTemplateItem& item = template_->Items(i);
        const TFieldBox* field = nullptr;
        for (const TFieldBox& f : fieldBoxes_) {
            // Boxes are matched to items by name with SameText; the first match wins.
            if (SameText(f.name, item.Name)) {
                field = &f;
                break;
            }
        }
        if (!field) {
            // An item without a box, such as one that is not searchable, gets an empty list.
            values.push_back(std::make_unique<TValueList>());
        } else if (field->edit) {
            const std::string text = field->edit->text().toStdString();
            // An edit gives one value typed from its text; a lookup box fills the list with its
            // search codes.
            values.push_back(std::make_unique<TValueList>(TypedValue(text)));
        } else {
            auto list = std::make_unique<TValueList>();
            field->combo->GetSearchCodes(item, list.get());
            values.push_back(std::move(list));
        }
    }
}

bool TTemplateSearchForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Only Ctrl+0 with Ctrl alone is handled. It resets the focused box, an edit to kEmptyText and
    // a lookup box to item 0, then recolours the edits. Returning true eats the key.
    if (key != Qt::Key_0 || modifiers != Qt::ControlModifier) return false;
    QWidget* active = focusWidget();
    for (const TFieldBox& field : fieldBoxes_) {
        if (field.box != active) continue;
        if (field.edit)
            field.edit->setText(Text(kEmptyText));
        else
            field.combo->SetItemIndex(0);
        UpdateFieldColors();
        return true;
    }
    return false;
}

bool TTemplateSearchForm::eventFilter(QObject* watched, QEvent* event) {
    // Resizes of the fields' viewport re-anchor the boxes, and the event still goes on.
    if (watched == fieldsBox_->viewport()) {
        if (event->type() == QEvent::Resize) AnchorFieldBoxes();
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // An edit box claims Ctrl+C and the like for itself; the window's shortcuts with Ctrl
        // or Alt take effect whichever control has the focus.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        // Without Ctrl or Alt the box keeps its keys, so plain Enter and Escape are not claimed
        // here.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
        for (const QAction* action : actions_)
            if (action->isEnabled() && action->shortcuts().contains(pressed)) return true;
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key presses reach FormKeyDown before the box; it eats only Ctrl+0.
        return FormKeyDown(key->key(), key->modifiers());
    }
    return false;
}

bool TTemplateSearchForm::event(QEvent* event) {
    // Posted row selections are handled here; every other event goes to the base class.
    if (event->type() == SelectRowEventType()) {
        SelectRowMessage(static_cast<TSelectRowEvent*>(event)->Row);
        return true;
    }
    return TDllForm::event(event);
}

void TTemplateSearchForm::FocusFieldBoxItemExecute() {
    if (!fieldBoxes_.empty()) fieldBoxes_.front().box->setFocus(Qt::ShortcutFocusReason);
}

void TTemplateSearchForm::FocusSearchResultsExecute() {
    if (searchListView_->isEnabled()) searchListView_->setFocus(Qt::ShortcutFocusReason);
}

void TTemplateSearchForm::HideFormExecute() {
    // The focus returns to the first box before hiding, so it is there when the window shows
    // again.
    FocusFieldBoxItemExecute();
    // A modal window ends its modal loop instead of hiding or closing.
    if (IsModal())
        EndModal(kModalOk);
    else
        hide();
}

void TTemplateSearchForm::CloseFormExecute() {
    if (IsModal())
        EndModal(kModalOk);
    else
        deleteLater();
}

QString TTemplateSearchForm::StatusText() const { return statusLabel_->text(); }

void TTemplateSearchForm::SetStatusText(const QString& text) { statusLabel_->setText(text); }

void TTemplateSearchForm::FindExecute() {
    TS_ASSERT(foundObjects_ != nullptr, kUnit);
    TS_ASSERT(usages_ != nullptr, kUnit);
    TS_ASSERT(template_ != nullptr, kUnit);
    TS_ASSERT(host_ != nullptr, kUnit);
    // Before anything changes: a lookup box whose text names no entry refuses the search.
    TValueLists values;
    CollectValues(values);
    THourglass hourglass;
    foundObjects_->Clear();
    foundObjects_->SetSorted(true);
    // An error from the search is held and rethrown only after searching_ is cleared and
    // ShowResults has run, so the list never stays on its placeholder.
    std::exception_ptr failure;
    try {
        // While set, SearchListViewData labels the placeholder row with kSearchingText.
        searching_ = true;
        // One row, the placeholder, since foundObjects_ was just cleared.
        searchListModel_->SetRowCount(1);
        searchListView_->selectionModel()->clearSelection();
        FitColumns(searchListView_, false);
        SetStatusText(Text(kSearchingText));
        // Once, so that the placeholder row and the status are painted before the queries;
        // keys and clicks wait until the search is over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        RunTemplateSearch(*host_, *template_, *usages_, values, *lookupCache_, *foundObjects_);
    } catch (...) {
        failure = std::current_exception();
    }
    searching_ = false;
    ShowResults();
    if (failure) std::rethrow_exception(failure);
    // Only a search that found rows moves the focus into the list and enables SelectAll.
    const bool found = foundObjects_->Count() > 0;
    if (found) searchListView_->setFocus();
    Action(TAction::SelectAll)->setEnabled(found);
}

void TTemplateSearchForm::ShowResults() {
    const int n = foundObjects_->Count();
    QHeaderView* header = searchListView_->header();
    if (n > 0) {
        searchListView_->setEnabled(true);
        searchListView_->setFocus();
        searchListModel_->SetRowCount(n);
        // Row 0 is selected through a posted event, after the views have handled the reset.
        PostSelectRow(0);
        header->setSectionsClickable(true);
    } else {
        // With nothing found, one placeholder row shows kNothingFoundText in a disabled list whose
        // header can no longer be clicked to sort.
        searchListModel_->SetRowCount(1);
        searchListView_->selectionModel()->clearSelection();
        header->setSectionsClickable(false);
        searchListView_->setEnabled(false);
    }
    FitColumns(searchListView_, false);
    // A search with no results still shows its count, 0.
    SetStatusText(FoundText(n));
}

TListItem TTemplateSearchForm::SearchListViewData(int row) const {
    TListItem item;
    // Rows within the found list show its cells: the first as the caption and the rest as
    // sub-items. A row without cells shows nothing.
    if (row >= 0 && row < foundObjects_->Count()) {
        const TRowView cells = foundObjects_->Row(row);
        if (cells.empty()) return item;
        item.Caption = cells.front();
        item.SubItems.assign(cells.begin() + 1, cells.end());
    } else {
        // Any other row is the placeholder, which reads kSearchingText while searching_ is set and
        // kNothingFoundText otherwise.
        item.Caption = searching_ ? kSearchingText : kNothingFoundText;
    }
    return item;
}

// Widths are measured in the view's font from the header captions and from the rows RowsToFit
// chooses. FitColumnWidths then turns those measures into one width per column.
void TTemplateSearchForm::FitColumns(TSearchListView* view, bool allRows) {
    const QAbstractItemModel* model = view->model();
    const int columns = model->columnCount();
    if (columns == 0) return;
    const QFontMetrics metrics(view->font());
    const auto widthOf = [&](const QVariant& text) {
        return metrics.horizontalAdvance(text.toString());
    };
    std::vector<int> captions;
    for (int c = 0; c < columns; ++c)
        captions.push_back(widthOf(model->headerData(c, Qt::Horizontal)));
    // RowsToFit chooses the rows to measure from allRows, the row count, the top row shown and the
    // page size.
    const TRowSpan span =
        RowsToFit(allRows, model->rowCount(), view->TopRow(), view->RowsPerPage());
    std::vector<TRowTextWidths> rows;
    for (int r = span.first; r < span.first + span.count; ++r) {
        TRowTextWidths row;
        row.caption = widthOf(model->index(r, 0).data());
        for (int c = 1; c < columns; ++c) {
            const QVariant text = model->index(r, c).data();
            // A row's measures stop at its first column without text, which the model reports as
            // an invalid QVariant past the sub-items.
            if (!text.isValid()) break;
            row.subItems.push_back(widthOf(text));
        }
        rows.push_back(std::move(row));
    }
    const std::vector<int> widths =
        FitColumnWidths(captions, rows, std::vector<TColumnLimits>(captions.size()));
    for (int c = 0; c < columns; ++c)
        view->header()->resizeSection(c, widths[static_cast<std::size_t>(c)]);
}

int TTemplateSearchForm::SelectedRow() const {
    // The lowest selected row, or -1 when none is selected.
    const QModelIndexList rows = searchListView_->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

bool TTemplateSearchForm::GetSelectedObject(std::string& objectId) const {
    objectId.clear();
    const int row = SelectedRow();
    // Rows past the found list, such as the placeholder row, give no object.
    if (row < 0 || row >= foundObjects_->Count()) return false;
    objectId = foundObjects_->ObjectId(row);
    return true;
}

void TTemplateSearchForm::SearchListViewColumnClick(int column) {
    // Painting is off while the sort and the reset happen, so the list is repainted once.
    searchListView_->setUpdatesEnabled(false);
    std::string selected;
    GetSelectedObject(selected);
    foundObjects_->SortByColumn(column);
    const int n = foundObjects_->Count();
    // The selected object is found again by its id after the sort, so it stays selected at its new
    // row (7 becoming 2, say). When none was selected or it is no longer in the list, row 0 is
    // chosen.
    const int at = selected.empty() ? -1 : foundObjects_->IndexOf(selected);
    const int row = at < 0 ? 0 : at;
    searchListModel_->SetRowCount(n);
    if (n > 0) {
        const QModelIndex index = searchListModel_->index(row, 0);
        searchListView_->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        searchListView_->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    searchListView_->setUpdatesEnabled(true);
}

void TTemplateSearchForm::LocateOnMapExecute() { LocateSelected(); }

void TTemplateSearchForm::LocateSelected() {
    TS_ASSERT(host_ != nullptr, kUnit);
    ComPtr<ITavraDb> db = host_->ActiveDb();
    TS_ASSERT(db != nullptr, kUnit);
    std::string id;
    // Without a selected object nothing happens.
    if (!GetSelectedObject(id)) return;
    ComPtr<ITavraMapObjects> objects = db->MapObjects();
    // An object deleted since the search raises EError with kObjectDeletedText.
    if (!objects->Exists(id)) throw EError(kObjectDeletedText);
    ComPtr<ITavraMapObject> object = objects->Item(id);
    const TavraRect bounds = object->Bounds();
    ComPtr<ITavraMainWindow> mainWindow = host_->MainWindow();
    TS_ASSERT(mainWindow != nullptr, kUnit);
    ComPtr<ITavraMapWindow> mapWindow = mainWindow->ActiveMapWindow();
    TS_ASSERT(mapWindow != nullptr, kUnit);
    // The active map window shows the object's bounds, then the object becomes the host's
    // selection.
    mapWindow->View()->ShowRect(bounds.X1, bounds.Y1, bounds.X2, bounds.Y2, 1);
    host_->Selection()->Select(object->ID(), -1);
}

void TTemplateSearchForm::SelectAllExecute() {
    TS_ASSERT(host_ != nullptr, kUnit);
    ComPtr<ITavraSelection> selection = host_->Selection();
    // BeginUpdate and EndUpdate bracket the change. EndUpdate also runs on failure, and the first
    // error is the one rethrown.
    selection->BeginUpdate();
    try {
        selection->Clear();
        for (int i = 0; i < foundObjects_->Count(); ++i)
            selection->Add(std::string(foundObjects_->ObjectId(i)), -1);
    } catch (...) {
        try {
            selection->EndUpdate();
        } catch (...) {
            // The first error is the one worth showing.
        }
        throw;
    }
    selection->EndUpdate();
}

void TTemplateSearchForm::CopyResultsToClipboardExecute() {
    // The text comes from the column captions and the found list, with lines ended by CR LF, so
    // all rows are copied and not only those painted.
    const std::string text = ResultsTableText(searchListModel_->Columns(), *foundObjects_, "\r\n");
    QGuiApplication::clipboard()->setText(Text(text));
}

void TTemplateSearchForm::RemoveObject(const std::string& objectId) {
    const int i = foundObjects_->IndexOf(objectId);
    if (i < 0) return;
    const int rows = searchListModel_->rowCount();
    // When the removed row is selected, a selection for the row taking its place is posted before
    // the removal and runs after it. Example: with 5 rows, removing row 2 posts 2 (the old row 3),
    // removing row 4 posts 3, and removing a sole row posts nothing.
    if (SelectedRow() == i) {
        int next = -1;
        if (i < rows - 1)
            next = i;
        else if (rows > 1)
            next = rows - 2;
        if (next >= 0) PostSelectRow(next);
    }
    // foundObjects_ loses row i inside the model's removal, so the model's count and the list stay
    // equal.
    searchListModel_->RemoveRow(i, [this, i] { foundObjects_->Delete(i); });
    // The count shown must stay the list's, not the one of the search that made it.
    SetStatusText(FoundText(foundObjects_->Count()));
}

void TTemplateSearchForm::PostSelectRow(int row) {
    // The selection waits for the current handling to end; SelectRowMessage checks the row against
    // the count then.
    QCoreApplication::postEvent(this, new TSelectRowEvent(row));
}

void TTemplateSearchForm::SelectRowMessage(int row) {
    // A row that is no longer in the model is ignored.
    if (row < 0 || row >= searchListModel_->rowCount()) return;
    searchListView_->selectionModel()->setCurrentIndex(
        searchListModel_->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTemplateSearchForm::SearchListViewEnter() {
    // While the list has the focus, Enter locates the selected object instead of searching again.
    Action(TAction::Find)->setShortcuts({});
    Action(TAction::LocateOnMap)->setShortcuts(EnterKeys());
}

void TTemplateSearchForm::SearchListViewExit() {
    // Leaving the list gives Enter back to Find.
    Action(TAction::LocateOnMap)->setShortcuts({});
    Action(TAction::Find)->setShortcuts(EnterKeys());
}

}  // namespace ts
