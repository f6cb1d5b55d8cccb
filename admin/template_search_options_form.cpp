/*
 * A two-page dialog over a working copy of the project's search data: one page lists templates,
 * the other lists usages, and each list has its own add, edit and delete buttons, plus a test
 * search for templates. SetData copies the given data twice, into working_ for edits and initial_
 * for the close check. Each button handler opens a child editor on one object of working_ and then
 * refills the affected lists, and each refill updates which buttons are enabled. GetData hands
 * working_ back only when its stored image differs, and CloseQuery asks before a cancel drops
 * changes.
 */
#include "admin/template_search_options_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "admin/search_template_form.h"
#include "admin/template_usage_form.h"
#include "search/addon_db_utils.h"
#include "search/window/template_search_form.h"
#include "widgets/project_tree_form.h"
#include "widgets/x_list_view.h"

namespace ts {
namespace {

constexpr char kCaption[] = "Настройка быстрого поиска";
constexpr char kNewTemplateName[] = "Новый шаблон";
constexpr char kCloseQuestion[] =
    "Параметры шаблонов были изменены, изменения будут потеряны.\n\rЗакрыть окно?";

// Builds a button of fixed size policy with a height of 23 and the given width as its minimum.
QPushButton* Button(const char* text, const char* name, int width) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    // At least the designed size; wider when the font needs it.
    b->setMinimumSize(width, 23);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// A Yes/No question with No as the default answer.
bool Ask(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption) {
    // Yes and No are the only answers, and No is the default, so pressing Enter does not confirm.
    QMessageBox box(icon, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

TTemplateSearchOptionsForm::TTemplateSearchOptionsForm(QWidget* owner) : TDllForm(owner) {
    setObjectName("TemplateSearchOptionsForm");
    BuildControls();
}

TTemplateSearchOptionsForm::~TTemplateSearchOptionsForm() = default;

void TTemplateSearchOptionsForm::BuildControls() {
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    pages_ = new QTabWidget;
    pages_->setObjectName("PageControl");
    root->addWidget(pages_, 1);

    auto* templatePage = new QWidget;
    auto* templateLayout = new QVBoxLayout(templatePage);
    templateList_ = new TXListView(TXListView::vsReport);
    templateList_->setObjectName("TemplateList");
    templateList_->SetColumns({QString::fromUtf8("Название"), QString::fromUtf8("Поля"),
                               QString::fromUtf8("Слои")},
                              {200, 100, 100});
    templateLayout->addWidget(templateList_, 1);
    auto* templateBar = new QHBoxLayout;
    auto* addTemplate = Button("Добавить...", "AddTemplateButton", 70);
    editTemplateButton_ = Button("Изменить...", "EditTemplateButton", 70);
    auto* deleteTemplate = Button("Удалить", "DeleteTemplateButton", 70);
    auto* testTemplate = Button("Тестирование...", "TemplateTestButton", 115);
    templateBar->addWidget(addTemplate);
    templateBar->addWidget(editTemplateButton_);
    templateBar->addWidget(deleteTemplate);
    templateBar->addStretch(1);
    templateBar->addWidget(testTemplate);
    templateLayout->addLayout(templateBar);
    pages_->addTab(templatePage, QString::fromUtf8("Шаблоны поиска"));

    auto* usagePage = new QWidget;
    auto* usageLayout = new QVBoxLayout(usagePage);
    usageList_ = new TXListView(TXListView::vsReport);
    usageList_->setObjectName("UsageList");
    usageList_->SetColumns({QString::fromUtf8("Шаблон"), QString::fromUtf8("Слой")}, {200, 200});
    usageLayout->addWidget(usageList_, 1);
    auto* usageBar = new QHBoxLayout;
    auto* addUsage = Button("Добавить...", "AddUsageButton", 70);
    editUsageButton_ = Button("Изменить...", "EditUsageButton", 70);
    auto* deleteUsage = Button("Удалить", "DeleteUsageButton", 70);
    usageBar->addWidget(addUsage);
    usageBar->addWidget(editUsageButton_);
    usageBar->addWidget(deleteUsage);
    usageBar->addStretch(1);
    usageLayout->addLayout(usageBar);
    pages_->addTab(usagePage, QString::fromUtf8("Использование шаблонов"));

    auto* bottom = new QHBoxLayout;
    adminModeCheckBox_ = new QCheckBox(
        QString::fromUtf8("Только администратор может изменять параметры шаблонов"));
    adminModeCheckBox_->setObjectName("AdminModeCheckBox");
    auto* ok = Button("ОК", "OkButton", 75);
    auto* cancel = Button("Отмена", "CancelButton", 75);
    bottom->addWidget(adminModeCheckBox_);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    SetDialogButtons(ok, cancel);
    // The dialog is never smaller than 592 by 301, and it can grow only when the layout's size
    // hint is larger, after which it cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(592, 301)));
    CenterOnScreen();

    // Tab order runs from the tab widget to OK, then Cancel, then the check box; each pair links
    // the previous entry to the next.
    QWidget* const order[] = {pages_, ok, cancel, adminModeCheckBox_};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    templateButtons_ = {editTemplateButton_, deleteTemplate, testTemplate};
    usageButtons_ = {editUsageButton_, deleteUsage};

    // Turns a member handler into a slot that calls it through RunGuarded, so every button below
    // goes through the same wrapper.
    const auto guarded = [this](void (TTemplateSearchOptionsForm::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(addTemplate, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::AddTemplateButtonClick));
    connect(editTemplateButton_, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::EditTemplateButtonClick));
    connect(deleteTemplate, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::DeleteTemplateButtonClick));
    connect(testTemplate, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::TemplateTestButtonClick));
    connect(addUsage, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::AddUsageButtonClick));
    connect(editUsageButton_, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::EditUsageButtonClick));
    connect(deleteUsage, &QPushButton::clicked, this,
            guarded(&TTemplateSearchOptionsForm::DeleteUsageButtonClick));
    // A double click only acts through the edit button and only when that button is enabled, so it
    // follows the same focus rule as a click.
    connect(templateList_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (editTemplateButton_->isEnabled()) editTemplateButton_->click();
    });
    connect(usageList_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (editUsageButton_->isEnabled()) editUsageButton_->click();
    });
    // Any change of rows in either list re-evaluates the buttons of both pages.
    connect(templateList_, &TXListView::RowsChanged, this, [this] { UpdateButtons(); });
    connect(usageList_, &TXListView::RowsChanged, this, [this] { UpdateButtons(); });
    // The check box writes straight into working_, so its state counts in Differs and CloseQuery
    // without any further store step.
    connect(adminModeCheckBox_, &QCheckBox::clicked, this,
            [this](bool checked) { working_.AdminOnly = checked; });
}

void TTemplateSearchOptionsForm::SetData(const TAddOnContext& addOn,
                                         const TTemplateSearchData& given) {
    // Only the pointer is kept, so the context must stay alive while the dialog uses it. The data
    // goes into both copies so that CloseQuery can compare later edits against the starting state.
    addOn_ = &addOn;
    working_.Assign(given);
    initial_.Assign(given);
    FillTemplateList();
    FillUsageList();
    adminModeCheckBox_->setChecked(working_.AdminOnly);
    pages_->setCurrentIndex(0);
}

bool TTemplateSearchOptionsForm::Differs(const TTemplateSearchData& given) const {
    return !SameStoredImage(given, working_);
}

bool TTemplateSearchOptionsForm::GetData(TTemplateSearchData& target) const {
    if (!Differs(target)) return false;
    target.Assign(working_);
    return true;
}

bool TTemplateSearchOptionsForm::CloseQuery(int result) {
    // Only a cancel with changes asks the user; any other result, or a cancel with nothing
    // changed, lets the dialog close.
    if (result != kModalCancel || SameStoredImage(working_, initial_)) return true;
    return Ask(this, QMessageBox::Warning, QString::fromUtf8(kCloseQuestion), windowTitle());
}

void TTemplateSearchOptionsForm::FillTemplateList() {
    // The rows carry pointers into working_.Templates, and the edit, delete and test handlers cast
    // FocusedObject back to TSearchTemplate and change it in place.
    std::vector<void*> templates;
    for (int i = 0; i < working_.Templates.Count(); ++i)
        templates.push_back(&working_.Templates.Items(i));
    FillListView(
        *templateList_, templates,
        [](void* object) {
            const auto* t = static_cast<const TSearchTemplate*>(object);
            // The third column always shows a dash, whatever the template holds.
            return QStringList{QString::fromStdString(t->Name), QString::number(t->Count()),
                               QStringLiteral("-")};
        },
        nullptr, true);
    UpdateButtons();
}

void TTemplateSearchOptionsForm::FillUsageList() {
    std::vector<void*> usages;
    for (int i = 0; i < working_.Usages.Count(); ++i) usages.push_back(&working_.Usages.Items(i));
    FillListView(
        *usageList_, usages,
        [this](void* object) {
            // A usage row shows the template name as stored and the layer's caption, with
            // kNoLayerCaption as the fallback passed to LayerCaption.
            const auto* u = static_cast<const TTemplateUsage*>(object);
            return QStringList{QString::fromStdString(u->TemplateName),
                               QString::fromStdString(
                                   LayerCaption(*addOn_, u->LayerId, kNoLayerCaption))};
        },
        nullptr, true);
    UpdateButtons();
}

void TTemplateSearchOptionsForm::UpdateButtons() {
    // Edit, delete and test are enabled only while a template row has focus, and the usage buttons
    // follow the usage list in the same way; add buttons are never disabled.
    templateButtons_.SetEnabled(templateList_->FocusedRow() != nullptr);
    usageButtons_.SetEnabled(usageList_->FocusedRow() != nullptr);
}

void TTemplateSearchOptionsForm::AddTemplateButtonClick() {
    TSearchTemplate created;
    created.Name = kNewTemplateName;
    TSearchTemplateForm editor(this);
    editor.setWindowTitle(QString::fromUtf8("Добавить шаблон поиска"));
    editor.Init(*addOn_, created);
    if (editor.ShowModal() != kModalOk) return;
    // Save's result is ignored: when the user changed nothing, created keeps its default name, and
    // a copy is still added.
    editor.Save(created);
    working_.Templates.Add(TSearchTemplate::CreateCopy(created));
    FillTemplateList();
}

void TTemplateSearchOptionsForm::EditTemplateButtonClick() {
    auto* t = static_cast<TSearchTemplate*>(templateList_->FocusedObject());
    if (!t) return;
    // The name is taken before Save, because Save may rename the template and usages must still be
    // matched by the old name.
    const std::string oldName = t->Name;
    TSearchTemplateForm editor(this);
    editor.setWindowTitle(QString::fromUtf8("Изменить шаблон поиска"));
    editor.Init(*addOn_, *t);
    if (editor.ShowModal() != kModalOk) return;
    editor.Save(*t);
    // Usages refer to their template by name only.
    for (int i = 0; i < working_.Usages.Count(); ++i) {
        TTemplateUsage& usage = working_.Usages.Items(i);
        if (usage.TemplateName == oldName) usage.UpdateFromTemplate(*t);
    }
    // Both lists are refilled, since the usage rows show template names that may just have
    // changed.
    FillTemplateList();
    FillUsageList();
}

void TTemplateSearchOptionsForm::DeleteTemplateButtonClick() {
    auto* t = static_cast<TSearchTemplate*>(templateList_->FocusedObject());
    if (!t) return;
    std::vector<TTemplateUsage*> usages;
    // Usages of this template are collected before the question and removed before the template
    // itself, while its name is still available.
    working_.Usages.GetUsagesOfTemplate(t->Name, nullptr, usages);
    if (!Ask(this, QMessageBox::Question,
             QString::fromUtf8("Вы действительно хотите удалить шаблон?"),
             QString::fromUtf8("Удаление шаблона")))
        return;
    for (TTemplateUsage* usage : usages) working_.Usages.Remove(usage);
    working_.Templates.Remove(t);
    FillTemplateList();
    FillUsageList();
}

void TTemplateSearchOptionsForm::TemplateTestButtonClick() {
    const auto* t = static_cast<const TSearchTemplate*>(templateList_->FocusedObject());
    if (!t) return;
    TTemplateSearchForm window(this);
    // The test window opens without minimize and maximize buttons.
    window.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    // The test searches with the dialog's unsaved templates and usages.
    window.Initialize(GetApplication(*addOn_), t, &working_.Usages);
    window.ShowModal();
}

void TTemplateSearchOptionsForm::AddUsageButtonClick() {
    TTemplateUsage created;
    TTemplateUsageForm editor(this);
    editor.setWindowTitle(QString::fromUtf8("Добавить использование шаблона"));
    // The editor receives the current working templates, including ones added or renamed in this
    // session, to pick from.
    editor.Init(*addOn_, working_.Templates, created);
    if (editor.ShowModal() != kModalOk) return;
    editor.Save(created);
    // As with templates, a copy of created is added whether or not Save reported a change.
    working_.Usages.Add(TTemplateUsage::CreateCopy(created));
    FillUsageList();
}

void TTemplateSearchOptionsForm::EditUsageButtonClick() {
    auto* usage = static_cast<TTemplateUsage*>(usageList_->FocusedObject());
    if (!usage) return;
    TTemplateUsageForm editor(this);
    editor.setWindowTitle(QString::fromUtf8("Изменить использование шаблона"));
    editor.Init(*addOn_, working_.Templates, *usage);
    if (editor.ShowModal() != kModalOk) return;
    editor.Save(*usage);
    FillUsageList();
}

void TTemplateSearchOptionsForm::DeleteUsageButtonClick() {
    auto* usage = static_cast<TTemplateUsage*>(usageList_->FocusedObject());
    if (!usage) return;
    // A usage is removed at once, without the confirmation asked before deleting a template.
    working_.Usages.Remove(usage);
    FillUsageList();
}

}  // namespace ts
