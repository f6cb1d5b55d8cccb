/*
 * A dialog for editing one search template. Init copies the source into working_ and fills the
 * controls, edits are made to working_ only, and Save copies the result into a target, returning
 * whether anything changed. The field panel shows the field of currentRow_. StoreItem writes the
 * panel back into that field and clears currentRow_, and ShowItem loads a field and sets
 * currentRow_. Because of this, every path that changes the list's rows or their order stores the
 * panel first. UpdateControls enables the control groups from the current row, the lookup check,
 * the chosen table and the list's focus.
 */
#include "admin/search_template_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/stream_io.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "search/addon_db_utils.h"
#include "search/window/db_combos.h"
#include "widgets/short_cut_keys.h"
#include "widgets/x_list_view.h"

namespace ts {
namespace {

constexpr char kNewItemName[] = "Поле";

// Each row's object is a field of working_, and this cast gets that field back.
TTemplateItem* ItemOfRow(const QTreeWidgetItem* row) {
    return static_cast<TTemplateItem*>(TXListView::RowObject(row));
}

QLabel* BuddyLabel(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

// Returns the chosen path. Returns an empty string when the dialog is cancelled or nothing is
// selected.
QString ReadIconFile(QWidget* parent) {
    QFileDialog dialog(parent, QString::fromUtf8("Выбор иконки..."));
    dialog.setNameFilters({QString::fromUtf8("Растры Windows (*.bmp)"),
                           QString::fromUtf8("Все файлы (*.*)")});
    dialog.setDefaultSuffix("bmp");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

TSearchTemplateForm::TSearchTemplateForm(QWidget* owner) : TDllForm(owner) {
    setObjectName("SearchTemplateForm");
    // ChooseIcon asks IconFileChooser for a path, so the file dialog can be replaced by another
    // function.
    IconFileChooser = ReadIconFile;
    BuildControls();
}

TSearchTemplateForm::~TSearchTemplateForm() = default;

// Captions number the fields from 1: index 0 with name "Code" gives "1: Code".
QString TSearchTemplateForm::ItemCaption(int index, const std::string& name) {
    return QString("%1: %2").arg(index + 1).arg(QString::fromStdString(name));
}

void TSearchTemplateForm::BuildControls() {
    setWindowFlag(Qt::WindowContextHelpButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);

    templateNameEdit_ = new QLineEdit;
    templateNameEdit_->setObjectName("TemplateNameEdit");
    root->addWidget(BuddyLabel("&Название шаблона:", templateNameEdit_));
    root->addWidget(templateNameEdit_);

    auto* uiGroup = new QGroupBox(QString::fromUtf8("Интерфейс пользователя:"));
    uiGroup->setObjectName("UIGroup");
    auto* ui = new QGridLayout(uiGroup);
    ui->setContentsMargins(8, 4, 8, 6);
    menuPathEdit_ = new QLineEdit;
    menuPathEdit_->setObjectName("MenuPathEdit");
    toolbarNameEdit_ = new QLineEdit;
    toolbarNameEdit_->setObjectName("ToolbarNameEdit");
    toolbarIconButton_ = new QToolButton;
    toolbarIconButton_->setObjectName("ToolbarIconButton");
    toolbarIconButton_->setAutoRaise(true);
    toolbarIconButton_->setFixedSize(23, 22);
    toolbarIconButton_->setIconSize(QSize(16, 16));
    hotKeyEdit_ = new QKeySequenceEdit;
    hotKeyEdit_->setObjectName("HotKeyEdit");
    ui->addWidget(BuddyLabel("&Меню:", menuPathEdit_), 0, 0);
    ui->addWidget(menuPathEdit_, 0, 1, 1, 3);
    ui->addWidget(BuddyLabel("Панель &инструментов:", toolbarNameEdit_), 1, 0);
    ui->addWidget(toolbarNameEdit_, 1, 1, 1, 3);
    ui->addWidget(BuddyLabel("Ик&онка:", toolbarIconButton_), 2, 0);
    ui->addWidget(toolbarIconButton_, 2, 1, Qt::AlignLeft);
    ui->addWidget(BuddyLabel("К&лавиша:", hotKeyEdit_), 2, 2, Qt::AlignRight);
    ui->addWidget(hotKeyEdit_, 2, 3);
    ui->setColumnStretch(3, 1);
    root->addWidget(uiGroup);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    itemList_ = new TXListView(TXListView::vsList);
    itemList_->setObjectName("ItemList");
    itemList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    left->addWidget(BuddyLabel("&Список полей:", itemList_));
    left->addWidget(itemList_, 1);
    auto* buttons = new QHBoxLayout;
    addButton_ = new QPushButton(QString::fromUtf8("&Добавить"));
    addButton_->setObjectName("AddButton");
    deleteButton_ = new QPushButton(QString::fromUtf8("&Удалить"));
    deleteButton_->setObjectName("DeleteButton");
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    left->addLayout(buttons);
    middle->addLayout(left, 1);

    itemGroup_ = new QGroupBox(QString::fromUtf8("Параметры поля:"));
    itemGroup_->setObjectName("ItemGroup");
    auto* item = new QGridLayout(itemGroup_);
    item->setContentsMargins(8, 4, 8, 6);
    itemNameEdit_ = new QLineEdit;
    itemNameEdit_->setObjectName("ItemNameEdit");
    searchableCheck_ = new QCheckBox(QString::fromUtf8("Поисковое поле"));
    searchableCheck_->setObjectName("SearchableCheck");
    lookupCheck_ = new QCheckBox(QString::fromUtf8("Использовать с&правочник"));
    lookupCheck_->setObjectName("LookupCheck");
    lookupTableCombo_ = new QComboBox;
    lookupTableCombo_->setObjectName("LookupTableCombo");
    lookupCodeFieldCombo_ = new QComboBox;
    lookupCodeFieldCombo_->setObjectName("LookupCodeFieldCombo");
    lookupNameFieldCombo_ = new QComboBox;
    lookupNameFieldCombo_->setObjectName("LookupNameFieldCombo");
    auto* itemNameLabel = BuddyLabel("Н&азвание:", itemNameEdit_);
    auto* tableLabel = BuddyLabel("&Таблица:", lookupTableCombo_);
    auto* codeLabel = BuddyLabel("Поле &кода:", lookupCodeFieldCombo_);
    auto* nameLabel = BuddyLabel("Поле на&звания:", lookupNameFieldCombo_);
    item->addWidget(itemNameLabel, 0, 0, 1, 2);
    item->addWidget(itemNameEdit_, 1, 0, 1, 2);
    item->addWidget(searchableCheck_, 2, 0, 1, 2);
    item->addWidget(lookupCheck_, 3, 0, 1, 2);
    item->addWidget(tableLabel, 4, 0);
    item->addWidget(lookupTableCombo_, 4, 1);
    item->addWidget(codeLabel, 5, 0);
    item->addWidget(lookupCodeFieldCombo_, 5, 1);
    item->addWidget(nameLabel, 6, 0);
    item->addWidget(lookupNameFieldCombo_, 6, 1);
    item->setColumnStretch(1, 1);
    item->setRowStretch(7, 1);
    middle->addWidget(itemGroup_, 1);
    root->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* ok = new QPushButton(QString::fromUtf8("ОК"));
    ok->setObjectName("OkButton");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"));
    cancel->setObjectName("CancelButton");
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    SetDialogButtons(ok, cancel);

    QWidget* const order[] = {templateNameEdit_, menuPathEdit_, toolbarNameEdit_,
                              toolbarIconButton_, hotKeyEdit_, itemList_, addButton_,
                              deleteButton_, itemNameEdit_, searchableCheck_, lookupCheck_,
                              lookupTableCombo_, lookupCodeFieldCombo_, lookupNameFieldCombo_,
                              ok, cancel};
    // Tab order is chained pair by pair along order, from the template name box to the Cancel
    // button.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The size is fixed at the layout's hint, widened to at least 384 by 350.
    setFixedSize(sizeHint().expandedTo(QSize(384, 350)));
    CenterOnScreen();

    // These groups are switched by UpdateControls. Item controls need a current row, table
    // controls also need the lookup check, and field controls also need a chosen table.
    itemControls_ = {deleteButton_, itemGroup_, itemNameLabel, itemNameEdit_, lookupCheck_,
                     searchableCheck_};
    lookupTableControls_ = {tableLabel, lookupTableCombo_};
    lookupFieldControls_ = {codeLabel, lookupCodeFieldCombo_, nameLabel, lookupNameFieldCombo_};

    // These shortcuts are widget shortcuts of the list, so Ctrl+Up and Ctrl+Down act only while
    // the list has focus. The actions also appear in the list's context menu.
    moveUpAction_ = new QAction(QString::fromUtf8("Поднять"), itemList_);
    moveUpAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    moveUpAction_->setShortcutContext(Qt::WidgetShortcut);
    moveDownAction_ = new QAction(QString::fromUtf8("Опустить"), itemList_);
    moveDownAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    moveDownAction_->setShortcutContext(Qt::WidgetShortcut);
    itemList_->addAction(moveUpAction_);
    itemList_->addAction(moveDownAction_);
    // The filter re-runs UpdateControls on the list's focus changes, because the move actions
    // depend on that focus.
    itemList_->installEventFilter(this);

    connect(moveUpAction_, &QAction::triggered, this,
            [this] { RunGuarded([this] { MoveItem(-1); }); });
    connect(moveDownAction_, &QAction::triggered, this,
            [this] { RunGuarded([this] { MoveItem(+1); }); });
    connect(itemList_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* row) { RunGuarded([&] { ItemListFocusChanged(row); }); });
    connect(itemList_, &TXListView::RowsChanged, this, [this] { UpdateControls(); });
    connect(itemNameEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { ItemNameEdited(text); });
    connect(lookupCheck_, &QCheckBox::clicked, this,
            [this] { RunGuarded([this] { LookupCheckClicked(); }); });
    connect(searchableCheck_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(lookupTableCombo_, &QComboBox::activated, this,
            [this] { RunGuarded([this] { LookupTableActivated(); }); });
    connect(addButton_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { AddItemClick(); }); });
    connect(deleteButton_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { DeleteItemClick(); }); });
    connect(toolbarIconButton_, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { ShowIconMenu(); }); });
    // The box holds one hot key, not a sequence of them.
    connect(hotKeyEdit_, &QKeySequenceEdit::keySequenceChanged, this,
            [this](const QKeySequence& keys) {
                // For example, Ctrl+A followed by B keeps only Ctrl+A.
                if (keys.count() > 1) hotKeyEdit_->setKeySequence(QKeySequence(keys[0]));
            });
}

void TSearchTemplateForm::Init(const TAddOnContext& addOn, const TSearchTemplate& source) {
    addOn_ = &addOn;
    // currentRow_ is cleared before working_ is replaced, so the StoreItem call inside
    // FillItemList writes nothing into rows left from earlier contents.
    currentRow_ = nullptr;
    working_.Assign(source);
    templateNameEdit_->setText(QString::fromStdString(working_.Name));
    std::vector<std::string> tables;
    ListLookupTables(addOn, false, tables);
    lookupTableCombo_->clear();
    for (const std::string& t : tables) lookupTableCombo_->addItem(QString::fromStdString(t));
    // No table is preselected here; ShowItem selects each field's own table.
    lookupTableCombo_->setCurrentIndex(-1);
    menuPathEdit_->setText(QString::fromStdString(working_.MenuPath));
    toolbarNameEdit_->setText(QString::fromStdString(working_.ToolbarName));
    ShowIcon();
    hotKeyEdit_->setKeySequence(ShortCutToKeySequence(working_.ShortCut));
    FillItemList(nullptr);
}

bool TSearchTemplateForm::Save(TSearchTemplate& target) {
    // The panel is stored first, so the last edited field is included in the comparison and the
    // copy.
    StoreItem();
    working_.Name = templateNameEdit_->text().toStdString();
    working_.MenuPath = menuPathEdit_->text().toStdString();
    working_.ToolbarName = toolbarNameEdit_->text().toStdString();
    // A stored hot key that the box shows unchanged keeps its exact bits, including any the
    // box cannot show.
    const QKeySequence keys = hotKeyEdit_->keySequence();
    // ShortCut is rewritten only when the box differs from the stored value. An empty box gives 0;
    // otherwise the first key combination is used.
    if (keys != ShortCutToKeySequence(working_.ShortCut))
        working_.ShortCut = keys.isEmpty() ? 0 : KeyCombinationToShortCut(keys[0]);
    // The comparison is on serialised bytes. Equal streams leave target untouched and return
    // false.
    if (CompareViaStream(&TSearchTemplate::SaveToStream, working_, &TSearchTemplate::SaveToStream,
                         target) == 0)
        return false;
    target.Assign(working_);
    return true;
}

// The list is rebuilt from working_ in its current order. keyRow is used only for its field, and
// the row showing that field becomes the focused one. Captions look up each field's current index
// by address, so the numbering follows any reordering. List signals are blocked during the
// rebuild, so ItemListFocusChanged does not run. The focused row is shown afterwards.
void TSearchTemplateForm::FillItemList(QTreeWidgetItem* keyRow) {
    StoreItem();
    std::vector<void*> items;
    for (int i = 0; i < working_.Count(); ++i) items.push_back(&working_.Items(i));
    const auto caption = [this](void* object) {
        auto* item = static_cast<TTemplateItem*>(object);
        for (int i = 0; i < working_.Count(); ++i)
            if (&working_.Items(i) == item) return QStringList{ItemCaption(i, item->Name)};
        return QStringList{};
    };
    {
        const QSignalBlocker quiet(itemList_);
        FillListView(*itemList_, items, caption, keyRow ? TXListView::RowObject(keyRow) : nullptr,
                     false);
    }
    ShowItem(itemList_->FocusedRow());
}

// currentRow_ is set even for a null row, but the panel is loaded only when the row has a field. A
// field without a table unchecks the box, and LookupCheckClicked then clears the table and field
// combos. The row is focused with list signals blocked.
void TSearchTemplateForm::ShowItem(QTreeWidgetItem* row) {
    currentRow_ = row;
    if (TTemplateItem* item = ItemOfRow(row)) {
        itemNameEdit_->setText(QString::fromStdString(item->Name));
        searchableCheck_->setChecked(item->Searchable);
        ShowLookupTable(item->LookupTable);
        SelectItemText(*lookupCodeFieldCombo_, item->LookupCodeField);
        SelectItemText(*lookupNameFieldCombo_, item->LookupNameField);
        lookupCheck_->setChecked(!item->LookupTable.empty());
        if (!lookupCheck_->isChecked()) LookupCheckClicked();
        const QSignalBlocker quiet(itemList_);
        itemList_->FocusRow(row, true);
    }
    UpdateControls();
}

void TSearchTemplateForm::ShowLookupTable(const std::string& tableName) {
    // The code and name combos are refilled with the table's fields of kEditorFieldTypes. An empty
    // name clears the selection of all three combos.
    SelectItemText(*lookupTableCombo_, tableName);
    FillFieldCombos(*addOn_, tableName, {lookupCodeFieldCombo_, lookupNameFieldCombo_},
                    kEditorFieldTypes, true);
    UpdateControls();
}

void TSearchTemplateForm::StoreItem() {
    TTemplateItem* item = ItemOfRow(currentRow_);
    // With no current field there is nothing to write back.
    if (!item) {
        currentRow_ = nullptr;
        return;
    }
    item->Name = itemNameEdit_->text().toStdString();
    item->Searchable = searchableCheck_->isChecked();
    // An unchecked lookup box clears all three lookup names of the field.
    if (lookupCheck_->isChecked()) {
        item->LookupTable = lookupTableCombo_->currentText().toStdString();
        item->LookupCodeField = lookupCodeFieldCombo_->currentText().toStdString();
        item->LookupNameField = lookupNameFieldCombo_->currentText().toStdString();
    } else {
        item->LookupTable.clear();
        item->LookupCodeField.clear();
        item->LookupNameField.clear();
    }
    RenewCaption(currentRow_);
    // currentRow_ is cleared, so a second StoreItem call does nothing until ShowItem sets a row
    // again.
    currentRow_ = nullptr;
}

void TSearchTemplateForm::RenewCaption(QTreeWidgetItem* row) {
    const TTemplateItem* item = ItemOfRow(row);
    if (!item) return;
    row->setText(0, ItemCaption(itemList_->indexOfTopLevelItem(row), item->Name));
}

void TSearchTemplateForm::UpdateControls() {
    const bool item = currentRow_ != nullptr;
    const bool lookupTable = item && lookupCheck_->isChecked();
    // For example, with a current field, the box checked and table index -1, the table controls
    // are enabled but the field controls are not.
    const bool lookupFields = lookupTable && lookupTableCombo_->currentIndex() >= 0;
    itemControls_.SetEnabled(item);
    lookupTableControls_.SetEnabled(lookupTable);
    lookupFieldControls_.SetEnabled(lookupFields);
    QTreeWidgetItem* selected = itemList_->SelectedRow();
    const int index = selected ? itemList_->indexOfTopLevelItem(selected) : -1;
    const bool focused = itemList_->hasFocus();
    // With 3 rows and index 2 selected, Up is enabled and Down is not. Both are disabled while the
    // list lacks focus.
    moveUpAction_->setEnabled(focused && selected && index > 0);
    moveDownAction_->setEnabled(focused && selected && index < itemList_->RowCount() - 1);
}

void TSearchTemplateForm::ItemListFocusChanged(QTreeWidgetItem* row) {
    StoreItem();
    // While a row is being deleted, the panel is not reloaded.
    if (!deletingRow_) ShowItem(row);
}

void TSearchTemplateForm::ItemNameEdited(const QString& text) {
    if (!currentRow_) return;
    // Only the caption follows the typing. The field's Name changes at StoreItem.
    currentRow_->setText(
        0, ItemCaption(itemList_->indexOfTopLevelItem(currentRow_), text.toStdString()));
}

void TSearchTemplateForm::LookupCheckClicked() {
    if (!lookupCheck_->isChecked()) ShowLookupTable({});
    UpdateControls();
}

void TSearchTemplateForm::LookupTableActivated() {
    ShowLookupTable(lookupTableCombo_->currentText().toStdString());
}

void TSearchTemplateForm::AddItemClick() {
    StoreItem();
    auto created = std::make_unique<TTemplateItem>();
    // The name suffix is the count plus one: with 2 fields, the new one ends in 3. New fields are
    // searchable.
    created->Name = kNewItemName + std::to_string(working_.Count() + 1);
    created->Searchable = true;
    TTemplateItem* item = working_.Add(std::move(created));
    QTreeWidgetItem* row = itemList_->AddRow(item, {});
    RenewCaption(row);
    ShowItem(row);
    UpdateControls();
}

void TSearchTemplateForm::DeleteItemClick() {
    TTemplateItem* item = static_cast<TTemplateItem*>(itemList_->FocusedObject());
    if (!item) return;
    // currentRow_ is cleared without storing, so the panel is never written into the field being
    // deleted.
    ShowItem(nullptr);
    deletingRow_ = true;
    {
        const QSignalBlocker quiet(itemList_);
        // The row goes before its field, so that nothing can look at a freed field.
        delete itemList_->RowOfObject(item);
        working_.Remove(item);
        itemList_->FocusRow(nullptr, false);
    }
    deletingRow_ = false;
    // The rebuild renumbers the captions of the remaining fields.
    FillItemList(nullptr);
    UpdateControls();
}

void TSearchTemplateForm::MoveItem(int delta) {
    QTreeWidgetItem* selected = itemList_->SelectedRow();
    if (!selected || !itemList_->hasFocus()) return;
    const int index = itemList_->indexOfTopLevelItem(selected);
    const int other = index + delta;
    // For example, the first row moved with delta -1 gives other -1, and nothing happens.
    if (other < 0 || other >= working_.Count()) return;
    StoreItem();
    working_.Exchange(index, other);
    // The focused row is passed as the key, so after the exchange the focus stays on the moved
    // field in its new place.
    FillItemList(itemList_->FocusedRow());
}

void TSearchTemplateForm::ShowIconMenu() {
    QMenu menu(this);
    QAction* choose = menu.addAction(QString::fromUtf8("Выбрать..."));
    QAction* clear = menu.addAction(QString::fromUtf8("Очистить"));
    QAction* picked = menu.exec(QCursor::pos());
    // Closing the menu without a pick does nothing.
    if (picked == choose) ChooseIcon();
    if (picked == clear) ClearIcon();
}

void TSearchTemplateForm::ChooseIcon() {
    const QString path = IconFileChooser ? IconFileChooser(this) : QString();
    if (path.isEmpty()) return;
    QFile file(path);
    // A file that cannot be opened raises an EError naming the path and Qt's reason.
    if (!file.open(QIODevice::ReadOnly))
        throw EError("Не удалось открыть файл \"" + path.toStdString() + "\": " +
                     file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // Loaded aside first: a file that is no bitmap leaves the template's icon as it was.
    auto icon = std::make_unique<TBitmap>();
    icon->LoadFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    working_.Icon = std::move(icon);
    ShowIcon();
}

void TSearchTemplateForm::ClearIcon() {
    if (!working_.Icon) return;
    working_.Icon.reset();
    ShowIcon();
}

void TSearchTemplateForm::ShowIcon() {
    QPixmap pixmap;
    // The bytes are decoded as BMP. A failed decode leaves a null pixmap, which shows as no icon.
    if (working_.Icon && !working_.Icon->Empty()) {
        const auto& bytes = working_.Icon->Bytes();
        QImage image;
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
        pixmap = QPixmap::fromImage(image);
    }
    toolbarIconButton_->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
}

bool TSearchTemplateForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == itemList_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateControls();
    // The event is always passed on after the controls are updated.
    return TDllForm::eventFilter(watched, event);
}

}  // namespace ts
