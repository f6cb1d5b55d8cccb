/*
 * Edits a private copy of one template usage: a template combo, a read-only layer caption with a
 * chooser button, a list of the usage's field links, and a group showing the focused link's table,
 * column and match options. Init fills the combos and the list from the template list and the
 * copied usage. Moving the focus in the list first stores the controls into the link shown so far
 * (currentRow_) and then shows the new one, so the group mirrors at most one link. Changing the
 * template rebuilds the links, changing the layer refills the tables, and changing the table
 * refills the columns. Each of these handlers ends in UpdateControls, which enables each control
 * group only when the one before it has a value.
 */
#include "admin/template_usage_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <exception>
#include <vector>

#include "model/stream_io.h"
#include "platform/locale_rules.h"
#include "search/addon_db_utils.h"
#include "search/window/db_combos.h"
#include "widgets/project_tree_form.h"
#include "widgets/x_list_view.h"

namespace ts {
namespace {

// The client area is fixed, and every control below sits at absolute coordinates inside it; for
// example, the OK and Cancel buttons at y 268, 25 high, end at 293 of the 300.
constexpr int kClientWidth = 402;
constexpr int kClientHeight = 300;

// Names the widget and hands the same pointer back, so a control can be created, named and stored
// in one expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

TTemplateUsageForm::TTemplateUsageForm(QWidget* owner)
    : TDllForm(owner), workingUsage_(std::make_unique<TTemplateUsage>()) {
    setObjectName("TemplateUsageForm");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    CreateControls();
    SetTabOrder();

    // The groups copy the widget pointers, so they can only be filled after CreateControls has
    // made the widgets; UpdateControls then switches each group on or off as a whole.
    linkListControls_ = {linkListLabel_, linkList_};
    tableControls_ = {linkGroup_, linkTableLabel_, linkTableCombo_};
    fieldControls_ = {linkFieldLabel_, linkFieldCombo_};
    optionControls_ = {caseInsensitiveCheck_, partialValueCheck_, castRequiredCheck_};
    modeControls_ = {partialAnyRadio_, partialWordRadio_, partialValueRadio_};

    // Programmatic changes run with the combo boxes' signals blocked, so these are the user's.
    connect(templateCombo_, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([this] { TemplateComboChange(); }); });
    connect(selectLayerButton_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { SelectLayerButtonClick(); }); });
    connect(linkTableCombo_, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([this] { LinkTableComboChange(); }); });
    // These only recompute which controls are enabled; the values are read back into the link by
    // StoreLink when the focus leaves it or on Save.
    connect(linkFieldCombo_, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(partialValueCheck_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(castRequiredCheck_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // Only the newly focused row arrives here; the row being left is still held in currentRow_
    // until LinkListChange has stored it.
    connect(linkList_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* focused) { RunGuarded([&] { LinkListChange(focused); }); });
    connect(linkList_, &TXListView::RowsChanged, this, [this] { UpdateControls(); });

    CenterOnScreen();
    // Before Init, templates_ is null and SelectedTemplate gives null, so everything but the
    // template, layer and buttons starts disabled.
    UpdateControls();
}

TTemplateUsageForm::~TTemplateUsageForm() {
    // The rows hold links of the working usage: nothing may look at them while it goes.
    linkList_->disconnect(this);
}

void TTemplateUsageForm::CreateControls() {
    templateLabel_ = new QLabel(QStringLiteral("&Шаблон:"), this);
    templateLabel_->setGeometry(8, 12, 84, 13);
    templateCombo_ = Named(new QComboBox(this), "TemplateCombo");
    templateCombo_->setGeometry(96, 8, 298, 21);
    templateLabel_->setBuddy(templateCombo_);

    layerLabel_ = new QLabel(QStringLiteral("&Слой:"), this);
    layerLabel_->setGeometry(8, 39, 84, 13);
    layerEdit_ = Named(new QLineEdit(this), "LayerEdit");
    layerEdit_->setReadOnly(true);
    layerEdit_->setGeometry(96, 35, 272, 21);
    layerLabel_->setBuddy(layerEdit_);
    selectLayerButton_ = Named(new QPushButton(QStringLiteral("..."), this), "SelectLayerButton");
    selectLayerButton_->setGeometry(372, 34, 22, 22);

    linkListLabel_ = new QLabel(QStringLiteral("&Поле шаблона:"), this);
    linkListLabel_->setGeometry(8, 64, 150, 13);
    linkList_ = Named(new TXListView(TXListView::vsList, this), "LinkList");
    linkList_->setGeometry(8, 80, 150, 180);
    linkListLabel_->setBuddy(linkList_);

    linkGroup_ =
        Named(new QGroupBox(QStringLiteral("Свя&зь с данными объекта:"), this), "LinkGroup");
    linkGroup_->setGeometry(166, 62, 228, 198);
    linkTableLabel_ = new QLabel(QStringLiteral("Таблица:"), linkGroup_);
    linkFieldLabel_ = new QLabel(QStringLiteral("Поле:"), linkGroup_);
    // The combo boxes start where the longer label ends, whatever the font.
    const int labelWidth =
        std::max(linkTableLabel_->sizeHint().width(), linkFieldLabel_->sizeHint().width());
    // For example, if the longer label is 40 px wide, the combos start at x 52 and are 168 px
    // wide, ending at x 220 inside the 228-wide group.
    const int comboLeft = 8 + labelWidth + 4;
    linkTableLabel_->setGeometry(8, 22, labelWidth, 13);
    linkFieldLabel_->setGeometry(8, 48, labelWidth, 13);
    linkTableCombo_ = Named(new QComboBox(linkGroup_), "LinkTableCombo");
    linkTableCombo_->setGeometry(comboLeft, 18, 220 - comboLeft, 21);
    linkFieldCombo_ = Named(new QComboBox(linkGroup_), "LinkFieldCombo");
    linkFieldCombo_->setGeometry(comboLeft, 44, 220 - comboLeft, 21);
    caseInsensitiveCheck_ =
        Named(new QCheckBox(QStringLiteral("Не учитывать регистр букв"), linkGroup_),
              "CaseInsensitiveCheck");
    caseInsensitiveCheck_->setGeometry(8, 72, 212, 17);
    partialValueCheck_ = Named(new QCheckBox(QStringLiteral("Частичное совпадение:"), linkGroup_),
                               "PartialValueCheck");
    partialValueCheck_->setGeometry(8, 92, 212, 17);
    partialAnyRadio_ = Named(new QRadioButton(QStringLiteral("В любом месте значения"), linkGroup_),
                             "PartialAnyRadio");
    partialAnyRadio_->setGeometry(24, 110, 196, 17);
    partialWordRadio_ =
        Named(new QRadioButton(QStringLiteral("В начале слов в значении"), linkGroup_),
              "PartialWordRadio");
    partialWordRadio_->setGeometry(24, 128, 196, 17);
    partialValueRadio_ = Named(new QRadioButton(QStringLiteral("В начале значения"), linkGroup_),
                               "PartialValueRadio");
    partialValueRadio_->setGeometry(24, 146, 196, 17);
    castRequiredCheck_ = Named(
        new QCheckBox(QStringLiteral("Преобразовывать в строку"), linkGroup_), "CastRequiredCheck");
    castRequiredCheck_->setGeometry(8, 168, 212, 17);

    okButton_ = Named(new QPushButton(QStringLiteral("ОК"), this), "OkButton");
    okButton_->setGeometry(238, 268, 75, 25);
    cancelButton_ = Named(new QPushButton(QStringLiteral("Отмена"), this), "CancelButton");
    cancelButton_->setGeometry(319, 268, 75, 25);
    SetDialogButtons(okButton_, cancelButton_);
}

void TTemplateUsageForm::SetTabOrder() {
    const std::vector<QWidget*> order = {
        templateCombo_,   layerEdit_,         selectLayerButton_, linkList_,
        linkTableCombo_,  linkFieldCombo_,    partialValueCheck_, caseInsensitiveCheck_,
        partialAnyRadio_, partialValueRadio_, partialWordRadio_,  castRequiredCheck_,
        okButton_,        cancelButton_};
    // Each pair links a widget to the next, so 14 widgets take 13 calls. This list, not the
    // geometry, decides the Tab order: the partial check comes before the case check, and the
    // value-start radio before the word-start one.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TTemplateUsageForm::Init(const TAddOnContext& addOn, const TSearchTemplateList& templates,
                              const TTemplateUsage& usage) {
    addOn_ = &addOn;
    templates_ = &templates;
    {
        const QSignalBlocker quiet(templateCombo_);
        templateCombo_->clear();
        for (int i = 0; i < templates.Count(); ++i)
            templateCombo_->addItem(QString::fromStdString(templates.Items(i).Name));
        // The first name that matches without regard to case wins; with no match the index stays
        // -1. Because the signals are blocked, TemplateComboChange does not run, and the usage's
        // links are kept as given.
        int selected = -1;
        for (int i = 0; i < templates.Count() && selected < 0; ++i)
            if (SameText(templates.Items(i).Name, usage.TemplateName)) selected = i;
        templateCombo_->setCurrentIndex(selected);
    }
    // The copy must be in place before the steps below, which read its layer ID and link its items
    // into the list rows.
    workingUsage_->Assign(usage);
    layerEdit_->setText(
        QString::fromStdString(LayerCaption(addOn, workingUsage_->LayerId, kNoLayerCaption)));
    FillTableCombo();
    FillLinkList();
    if (linkList_->RowCount() > 0) linkList_->setFocus();
    UpdateControls();
}

bool TTemplateUsageForm::Save(TTemplateUsage& usage) {
    // The shown link is stored first, so edits still sitting in the link group count in the
    // comparison.
    StoreLink();
    // The two usages are compared by their stream images; a result of 0 means they match, and then
    // usage is left untouched and false is returned.
    if (CompareViaStream(&TTemplateUsage::SaveToStream, *workingUsage_,
                         &TTemplateUsage::SaveToStream, usage) == 0)
        return false;
    usage.Assign(*workingUsage_);
    return true;
}

// Gives null before Init, when the combo has no selection (index -1), or when the index lies
// beyond the list.
const TSearchTemplate* TTemplateUsageForm::SelectedTemplate() const {
    const int index = templateCombo_->currentIndex();
    if (!templates_ || index < 0 || index >= templates_->Count()) return nullptr;
    return &templates_->Items(index);
}

// ShowLink and StoreLink pass null rows here and treat a null result as "no link".
TTemplateFieldLink* TTemplateUsageForm::LinkOfRow(const QTreeWidgetItem* row) const {
    return static_cast<TTemplateFieldLink*>(TXListView::RowObject(row));
}

void TTemplateUsageForm::FillLinkList() {
    std::vector<void*> links;
    // The rows hold raw pointers into workingUsage_'s items. Whenever those items are replaced,
    // the list must be cleared and refilled, as TemplateComboChange does.
    for (int i = 0; i < workingUsage_->Count(); ++i) links.push_back(&workingUsage_->Items(i));
    FillListView(
        *linkList_, links,
        [](void* link) {
            return QStringList{
                QString::fromStdString(static_cast<TTemplateFieldLink*>(link)->ItemName)};
        },
        nullptr, true);
}

void TTemplateUsageForm::FillTableCombo() {
    // Signals are blocked so LinkTableComboChange does not fire while the combo is rebuilt.
    const QSignalBlocker quiet(linkTableCombo_);
    linkTableCombo_->clear();
    // An empty ID names no layer; there is nothing to ask the host.
    if (!workingUsage_->LayerId.empty()) {
        try {
            for (const TLayerTable& table :
                 TLayerTableList::Create(*addOn_, workingUsage_->LayerId))
                AddLayerTableItem(*linkTableCombo_, table);
        } catch (const std::exception&) {
            // A layer the host cannot list offers no tables; the user may pick another one.
        }
    }
    // Adding the first entry selects it; no table is chosen until the user or a link picks one.
    linkTableCombo_->setCurrentIndex(-1);
}

void TTemplateUsageForm::FillFieldCombo() {
    // Lists the columns of whichever table is now selected, with signals blocked, so the caller
    // decides when UpdateControls runs.
    const QSignalBlocker quiet(linkFieldCombo_);
    FillFieldCombos(*addOn_, TableNameOfItem(*linkTableCombo_, linkTableCombo_->currentIndex()),
                    {linkFieldCombo_}, kEditorFieldTypes, false);
}

void TTemplateUsageForm::ShowLink(QTreeWidgetItem* row) {
    const TSearchTemplate* shownTemplate = SelectedTemplate();
    // Links of a usage whose template is not in the list are listed but never shown: nothing
    // of them can be changed, or lost by storing them back, until a template is chosen.
    if (!shownTemplate) row = nullptr;
    currentRow_ = row;
    // With no link, the controls keep their last values; UpdateControls then disables the whole
    // link group, because currentRow_ is null.
    if (const TTemplateFieldLink* link = LinkOfRow(row)) {
        const int item = shownTemplate->IndexOfName(link->ItemName);
        // A link whose ItemName is not in the template gets item -1 and counts as searchable, so
        // its options can still be enabled.
        currentItemSearchable_ = item < 0 || shownTemplate->Items(item).Searchable;

        caseInsensitiveCheck_->setChecked(link->Has(loCaseInsensitive));
        partialValueCheck_->setChecked(link->Has(loPartialValue));
        castRequiredCheck_->setChecked(link->Has(loCastRequired));
        // A checked radio button of a group cannot be unchecked while the group is exclusive.
        for (QRadioButton* radio : {partialAnyRadio_, partialWordRadio_, partialValueRadio_}) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
        }
        // A PartialMode that matches none of the three leaves every radio unchecked; StoreLink
        // would then read it back as pmAnywhere.
        if (link->PartialMode == pmAnywhere) partialAnyRadio_->setChecked(true);
        if (link->PartialMode == pmWordStart) partialWordRadio_->setChecked(true);
        if (link->PartialMode == pmValueStart) partialValueRadio_->setChecked(true);
        for (QRadioButton* radio : {partialAnyRadio_, partialWordRadio_, partialValueRadio_})
            radio->setAutoExclusive(true);

        {
            const QSignalBlocker quiet(linkTableCombo_);
            // The table must be selected before FillFieldCombo runs, because the column list comes
            // from the selected table.
            linkTableCombo_->setCurrentIndex(IndexOfTableId(*linkTableCombo_, link->LinkTable));
        }
        FillFieldCombo();
        const QSignalBlocker quiet(linkFieldCombo_);
        SelectItemText(*linkFieldCombo_, link->LinkField);
    }
    UpdateControls();
}

void TTemplateUsageForm::StoreLink() {
    // This must run before currentRow_ moves on (LinkListChange) and before Save compares, or the
    // edits to the shown link are lost.
    TTemplateFieldLink* link = LinkOfRow(currentRow_);
    if (!link) return;
    // Disabled boxes count as well: they keep what the link had when it was shown.
    link->Options =
        static_cast<std::uint16_t>((caseInsensitiveCheck_->isChecked() ? loCaseInsensitive : 0) |
                                   (partialValueCheck_->isChecked() ? loPartialValue : 0) |
                                   (castRequiredCheck_->isChecked() ? loCastRequired : 0));
    // Value-start wins over word-start, and anything else, including no radio checked, becomes
    // pmAnywhere.
    link->PartialMode = partialValueRadio_->isChecked()  ? pmValueStart
                        : partialWordRadio_->isChecked() ? pmWordStart
                                                         : pmAnywhere;
    link->LinkTable = TableIdOfItem(*linkTableCombo_, linkTableCombo_->currentIndex());
    link->LinkField = linkFieldCombo_->currentText().toStdString();
}

void TTemplateUsageForm::UpdateControls() {
    const bool templateShown = SelectedTemplate() != nullptr;
    // Each level needs the one before it. For example, with a template, a focused row and a layer
    // but no column chosen, the table and field combos are on while the options and modes stay
    // off.
    const bool tableEnabled =
        templateShown && currentRow_ != nullptr && !workingUsage_->LayerId.empty();
    const bool fieldEnabled = tableEnabled && linkTableCombo_->currentIndex() >= 0;
    const bool optionsEnabled =
        fieldEnabled && linkFieldCombo_->currentIndex() >= 0 && currentItemSearchable_;
    linkListControls_.SetEnabled(templateShown);
    tableControls_.SetEnabled(tableEnabled);
    fieldControls_.SetEnabled(fieldEnabled);
    optionControls_.SetEnabled(optionsEnabled);
    // The three mode radios take part only while partial matching is checked, on top of the option
    // conditions.
    modeControls_.SetEnabled(optionsEnabled && partialValueCheck_->isChecked());
    // Whatever the options gave it: casting only matters for a partial comparison.
    castRequiredCheck_->setEnabled(partialValueCheck_->isChecked());
}

void TTemplateUsageForm::LinkListChange(QTreeWidgetItem* focused) {
    // The order matters: the old link is written from the controls before they are overwritten
    // with the new one.
    StoreLink();
    ShowLink(focused);
}

void TTemplateUsageForm::TemplateComboChange() {
    // The links are about to be discarded: nothing is stored into them, and the list must not
    // remember a row whose link is gone (a new link may reuse its address).
    currentRow_ = nullptr;
    {
        const QSignalBlocker quiet(linkList_);
        linkList_->clear();
    }
    if (const TSearchTemplate* chosen = SelectedTemplate()) {
        // The chosen template's fields replace the links wholesale, and any earlier bindings are
        // dropped.
        workingUsage_->InitFromTemplate(*chosen);
    } else {
        // Keeps only the name and the layer; every other member of the working usage comes from a
        // default-constructed usage.
        TTemplateUsage bare;
        bare.TemplateName = workingUsage_->TemplateName;
        bare.LayerId = workingUsage_->LayerId;
        workingUsage_->Assign(bare);
    }
    FillLinkList();
    UpdateControls();
}

void TTemplateUsageForm::SelectLayerButtonClick() {
    // The chooser works on a copy, so a cancelled choice leaves the layer ID and the caption as
    // they were.
    std::string layerId = workingUsage_->LayerId;
    if (!ChooseProjectElement(*addOn_, "Выберите слой", pekLayer, layerId)) return;
    workingUsage_->LayerId = layerId;
    layerEdit_->setText(QString::fromStdString(LayerCaption(*addOn_, layerId, kNoLayerCaption)));
    // The table combo is rebuilt for the new layer and ends with no table selected.
    FillTableCombo();
    UpdateControls();
}

void TTemplateUsageForm::LinkTableComboChange() {
    // Only a user's pick reaches here, since programmatic selections run with signals blocked; the
    // columns follow the newly chosen table.
    FillFieldCombo();
    UpdateControls();
}

}  // namespace ts
