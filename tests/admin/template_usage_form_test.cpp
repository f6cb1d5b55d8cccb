// The usage editor on the demo project's own search data, driven with real clicks and keys: the
// template and the layer of a usage, the link list, the link group and its enabling rules, the
// layer chooser, and Save's change test.

#include "admin/template_usage_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/project/demo_project.h"
#include "model/template_search_data.h"
#include "tests/host/project_fixture.h"
#include "tests/admin/demo_data_test.h"
#include "widgets/project_tree_form.h"
#include "widgets/x_list_view.h"
#include "widgets/x_tree_view.h"

namespace ts {
namespace {

// The demo's templates, in stored order, and its usages.
enum { kAddress, kDescribed, kStreet };
enum { kAddressOnBuildings, kDescribedOnBuildings, kStreetOnBuildings, kStreetOnParcels };

std::string LinkText(const TTemplateFieldLink& link) {
    return link.ItemName + "|" + link.LinkTable + "|" + link.LinkField +
           "|opt=" + std::to_string(link.Options) + "|mode=" + std::to_string(link.PartialMode);
}

// "template@layer" and one line per link.
std::string UsageText(const TTemplateUsage& usage) {
    std::string s = usage.TemplateName + "@" + usage.LayerId;
    for (int i = 0; i < usage.Count(); ++i) s += "\n" + LinkText(usage.Items(i));
    return s;
}

std::string ComboTexts(const QComboBox& combo) {
    std::string s;
    for (int i = 0; i < combo.count(); ++i) s += (i ? "|" : "") + combo.itemText(i).toStdString();
    return s;
}

class UsageFormTest : public test::TDemoDataTest {
protected:
    void TearDown() override {
        TDemoDataTest::TearDown();
        EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
    }

    TTemplateUsage& Usage(int index) { return data_.Usages.Items(index); }

    // An editor opened on usage, shown and active.
    std::unique_ptr<TTemplateUsageForm> Open(const TTemplateUsage& usage) {
        auto form = std::make_unique<TTemplateUsageForm>(nullptr);
        form->setWindowTitle(QStringLiteral("Изменить использование шаблона"));
        form->Init(*context_, data_.Templates, usage);
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        return form;
    }

    static QComboBox* Combo(const QWidget& form, const char* name) {
        return Find<QComboBox>(form, name);
    }
    static TXListView* List(const QWidget& form) { return Find<TXListView>(form, "LinkList"); }
    static std::string Rows(const QWidget& form) { return ListRows(form, "LinkList"); }
    static int FocusedRow(const QWidget& form) {
        const TXListView* list = List(form);
        return list->FocusedRow() ? list->indexOfTopLevelItem(list->FocusedRow()) : -1;
    }
    static std::string LayerText(const QWidget& form) {
        return Find<QLineEdit>(form, "LayerEdit")->text().toStdString();
    }

    // Which controls are enabled, in the order list, group, table, field, case, partial, the
    // radios (anywhere, words, value) and cast: "1 1 1 1 1 1 000 0".
    static std::string Enabled(const QWidget& form) {
        auto on = [&](const char* name) {
            return std::string(Find<QWidget>(form, name)->isEnabled() ? "1" : "0");
        };
        return on("LinkList") + " " + on("LinkGroup") + " " + on("LinkTableCombo") + " " +
               on("LinkFieldCombo") + " " + on("CaseInsensitiveCheck") + " " +
               on("PartialValueCheck") + " " + on("PartialAnyRadio") + on("PartialWordRadio") +
               on("PartialValueRadio") + " " + on("CastRequiredCheck");
    }
    // What the link group shows: table, field, then the ticks of case, partial, the radios
    // (anywhere, words, value) and cast: "Адреса зданий|HOUSE|0 1 010 1".
    static std::string Shown(const QWidget& form) {
        auto tick = [&](const char* name) {
            return std::string(Find<QAbstractButton>(form, name)->isChecked() ? "1" : "0");
        };
        return Combo(form, "LinkTableCombo")->currentText().toStdString() + "|" +
               Combo(form, "LinkFieldCombo")->currentText().toStdString() + "|" +
               tick("CaseInsensitiveCheck") + " " + tick("PartialValueCheck") + " " +
               tick("PartialAnyRadio") + tick("PartialWordRadio") + tick("PartialValueRadio") +
               " " + tick("CastRequiredCheck");
    }

    // Picks an entry of a closed drop-down list with the arrow keys, as a user does.
    static void Choose(QComboBox* combo, const QString& text) {
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        ASSERT_TRUE(combo->isEnabled()) << combo->objectName().toStdString();
        combo->setFocus();
        for (int step = 0; step <= combo->count() && combo->currentIndex() != target; ++step)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(combo->currentIndex(), target);
    }
    static void ClickRow(const QWidget& form, int row) {
        TXListView* list = List(form);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->Row(row)).center());
    }
    // A click on the box or the dot of a check box or radio button.
    static void Tick(const QWidget& form, const char* name) {
        auto* button = Find<QAbstractButton>(form, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Runs the layer chooser that act opens: pick a node by its caption and press OK, or press
    // Отмена when caption is empty. Returns the chooser's title as it was shown.
    static std::string DriveChooser(const std::function<void()>& act, const QString& caption) {
        std::string title;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<TProjectTreeForm*>(QApplication::activeModalWidget());
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!chooser && w->isVisible()) chooser = qobject_cast<TProjectTreeForm*>(w);
            if (!chooser) {
                ADD_FAILURE() << "no chooser is shown";
                return;
            }
            title = chooser->windowTitle().toStdString();
            if (caption.isEmpty()) {
                QTest::mouseClick(chooser->CancelButton(), Qt::LeftButton);
                return;
            }
            TXTreeView* tree = chooser->ProjectTree();
            tree->expandAll();
            const QList<QTreeWidgetItem*> nodes =
                tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
            if (nodes.isEmpty()) {
                ADD_FAILURE() << "no node " << caption.toStdString();
                QTest::mouseClick(chooser->CancelButton(), Qt::LeftButton);
                return;
            }
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(nodes.first()).center());
            QTest::mouseClick(chooser->OkButton(), Qt::LeftButton);
        });
        act();
        return title;
    }

};

TEST_F(UsageFormTest, ControlsCaptionsAndTabOrder) {
    auto form = Open(Usage(kAddressOnBuildings));
    EXPECT_EQ(form->size(), QSize(402, 300));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE((form->geometry().center() - screen.center()).manhattanLength(), 40);
    EXPECT_EQ(Find<QGroupBox>(*form, "LinkGroup")->title().toStdString(),
              "Свя&зь с данными объекта:");
    EXPECT_EQ(ComboTexts(*Combo(*form, "TemplateCombo")),
              "Адрес здания|Здания по описанию|Объекты на улице");
    std::string texts;
    for (const char* name :
         {"SelectLayerButton", "CaseInsensitiveCheck", "PartialValueCheck", "PartialAnyRadio",
          "PartialWordRadio", "PartialValueRadio", "CastRequiredCheck", "OkButton", "CancelButton"})
        texts += Find<QAbstractButton>(*form, name)->text().toStdString() + "|";
    EXPECT_EQ(texts,
              "...|Не учитывать регистр букв|Частичное совпадение:|В любом месте значения|"
              "В начале слов в значении|В начале значения|Преобразовывать в строку|ОК|Отмена|");
    EXPECT_EQ(Find<QPushButton>(*form, "SelectLayerButton")->size(), QSize(22, 22));
    EXPECT_TRUE(Find<QLineEdit>(*form, "LayerEdit")->isReadOnly());

    // Tab walks through every control in the specified order; nothing else takes the focus.
    std::vector<std::string> order;
    QWidget* w = Combo(*form, "TemplateCombo");
    for (int i = 0; i < 14; ++i) {
        order.push_back(w->objectName().toStdString());
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus) || w->window() != form.get());
    }
    std::string walked;
    for (const auto& name : order) walked += name + " ";
    EXPECT_EQ(walked,
              "TemplateCombo LayerEdit SelectLayerButton LinkList LinkTableCombo LinkFieldCombo "
              "PartialValueCheck CaseInsensitiveCheck PartialAnyRadio PartialValueRadio "
              "PartialWordRadio CastRequiredCheck OkButton CancelButton ");
    EXPECT_EQ(w->objectName().toStdString(), "TemplateCombo");
}

TEST_F(UsageFormTest, AddingAUsageStartsWithoutTemplateAndLayer) {
    TTemplateUsage fresh;
    auto form = Open(fresh);
    EXPECT_EQ(Combo(*form, "TemplateCombo")->currentIndex(), -1);
    EXPECT_EQ(LayerText(*form), "[Не задан]");
    EXPECT_EQ(Rows(*form), "");
    EXPECT_EQ(Enabled(*form), "0 0 0 0 0 0 000 0");
    EXPECT_EQ(Combo(*form, "LinkTableCombo")->count(), 0);

    // Choosing a template: one row per field in template order, the first focused and selected.
    Choose(Combo(*form, "TemplateCombo"), QStringLiteral("Объекты на улице"));
    EXPECT_EQ(Rows(*form), "Улица|Номер|Описание");
    EXPECT_EQ(FocusedRow(*form), 0);
    EXPECT_EQ(List(*form)->SelectedRow(), List(*form)->Row(0));
    EXPECT_EQ(Shown(*form), "||0 0 100 0");
    // Without a layer, table and field stay disabled whichever row is shown.
    EXPECT_EQ(Enabled(*form), "1 0 0 0 0 0 000 0");
    ClickRow(*form, 1);
    EXPECT_EQ(FocusedRow(*form), 1);
    EXPECT_EQ(Enabled(*form), "1 0 0 0 0 0 000 0");

    TTemplateUsage saved;
    EXPECT_TRUE(form->Save(saved));
    EXPECT_EQ(UsageText(saved),
              "Объекты на улице@\n"
              "Улица|||opt=0|mode=0\n"
              "Номер|||opt=0|mode=0\n"
              "Описание|||opt=0|mode=0");
    // The new links are bound to the template's items.
    const TSearchTemplate& street = data_.Templates.Items(kStreet);
    EXPECT_EQ(saved.Items(2).ItemId, street.Items(2).Id);
}

TEST_F(UsageFormTest, ChangingTheTemplateDiscardsTheLinksAndKeepsTheLayer) {
    TTemplateUsage& usage = Usage(kStreetOnBuildings);
    auto form = Open(usage);
    EXPECT_EQ(LayerText(*form), "[Город] Здания");
    EXPECT_EQ(Rows(*form), "Улица|Номер|Описание");
    ClickRow(*form, 1);
    // A change on the shown link, about to be thrown away with all links.
    Tick(*form, "CastRequiredCheck");
    ASSERT_TRUE(Find<QCheckBox>(*form, "CastRequiredCheck")->isChecked());

    // The new links may take the old ones' memory: the focus must still go to the first row.
    Choose(Combo(*form, "TemplateCombo"), QStringLiteral("Здания по описанию"));
    EXPECT_EQ(Rows(*form),
              "Тип здания|Этажность|Материал стен|Примечание|Состояние|Дата постройки");
    EXPECT_EQ(FocusedRow(*form), 0);
    EXPECT_EQ(LayerText(*form), "[Город] Здания");
    // The layer's tables are still offered; the fresh link has none chosen.
    EXPECT_EQ(ComboTexts(*Combo(*form, "LinkTableCombo")),
              "Здания: основные сведения|Адреса зданий|Техническое состояние зданий");
    EXPECT_EQ(Shown(*form), "||0 0 100 0");
    EXPECT_EQ(Enabled(*form), "1 1 1 0 0 0 000 0");

    EXPECT_TRUE(form->Save(usage));
    EXPECT_EQ(UsageText(usage),
              "Здания по описанию@BUILDINGS\n"
              "Тип здания|||opt=0|mode=0\n"
              "Этажность|||opt=0|mode=0\n"
              "Материал стен|||opt=0|mode=0\n"
              "Примечание|||opt=0|mode=0\n"
              "Состояние|||opt=0|mode=0\n"
              "Дата постройки|||opt=0|mode=0");
}

TEST_F(UsageFormTest, EachLinkShowsItsTableFieldAndOptions) {
    auto form = Open(Usage(kDescribedOnBuildings));
    EXPECT_EQ(Rows(*form),
              "Тип здания|Этажность|Материал стен|Примечание|Состояние|Дата постройки");
    EXPECT_EQ(List(*form), QApplication::focusWidget());
    struct Case {
        const char* shown;
        const char* enabled;
    };
    const Case cases[] = {
        {"Здания: основные сведения|TYPE_CODE|0 0 100 0", "1 1 1 1 1 1 000 0"},
        {"Здания: основные сведения|FLOORS|0 1 001 1", "1 1 1 1 1 1 111 1"},
        {"Здания: основные сведения|WALLS|1 1 010 0", "1 1 1 1 1 1 111 1"},
        {"Здания: основные сведения|NOTE|1 1 100 0", "1 1 1 1 1 1 111 1"},
        {"Техническое состояние зданий|CONDITION|1 1 001 0", "1 1 1 1 1 1 111 1"},
        // Not searchable: no matching options, but table and field can still be chosen.
        {"Здания: основные сведения|BUILT|0 0 100 0", "1 1 1 1 0 0 000 0"},
    };
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        ClickRow(*form, row);
        EXPECT_EQ(Shown(*form), cases[row].shown);
        EXPECT_EQ(Enabled(*form), cases[row].enabled);
    }
    // The field list offers the columns of the link's table whose types the editors accept:
    // the photo of the technical table is left out.
    ClickRow(*form, 4);
    EXPECT_EQ(ComboTexts(*Combo(*form, "LinkFieldCombo")),
              "ID|CONDITION|INSPECTED|HEATING|CADASTRAL_VALUE");
    EXPECT_TRUE(Combo(*form, "LinkFieldCombo")->toolTip().isEmpty());
}

TEST_F(UsageFormTest, TheCastBoxFollowsThePartialBoxAlsoForFieldsThatAreNotSearched) {
    TTemplateUsage usage;
    usage.Assign(Usage(kAddressOnBuildings));
    TTemplateFieldLink& block = usage.Items(2);  // "Корпус", not searchable
    ASSERT_EQ(block.ItemName, "Корпус");
    block.Options = loPartialValue | loCastRequired;
    block.PartialMode = pmValueStart;
    auto form = Open(usage);

    ClickRow(*form, 2);
    EXPECT_EQ(Shown(*form), "Адреса зданий|BLOCK|0 1 001 1");
    EXPECT_EQ(Enabled(*form), "1 1 1 1 0 0 000 1");
    // The disabled boxes still count when the link is stored: nothing changed.
    ClickRow(*form, 1);
    ClickRow(*form, 2);
    EXPECT_EQ(LinkText(form->WorkingUsage().Items(2)), "Корпус|BLD_ADDR|BLOCK|opt=6|mode=2");

    // "Дом" is searched: the radios and the cast box only while the partial box is ticked.
    ClickRow(*form, 1);
    EXPECT_EQ(Enabled(*form), "1 1 1 1 1 1 000 0");
    Tick(*form, "PartialValueCheck");
    EXPECT_EQ(Enabled(*form), "1 1 1 1 1 1 111 1");
    Tick(*form, "PartialValueCheck");
    EXPECT_EQ(Enabled(*form), "1 1 1 1 1 1 000 0");

    // A searched field whose column is not chosen yet: no options, yet the cast box follows.
    Tick(*form, "PartialValueCheck");
    Choose(Combo(*form, "LinkTableCombo"), QStringLiteral("Здания: основные сведения"));
    EXPECT_EQ(Combo(*form, "LinkFieldCombo")->currentIndex(), -1);
    EXPECT_EQ(Enabled(*form), "1 1 1 1 0 0 000 1");
    Choose(Combo(*form, "LinkFieldCombo"), QStringLiteral("WALLS"));
    EXPECT_EQ(Enabled(*form), "1 1 1 1 1 1 111 1");
}

// One action on the link "Дом" of the address usage, then Save.
struct SaveCase {
    const char* name;
    std::function<void(QWidget&)> act;
    bool changed;
    const char* link;  // the stored link "Дом" afterwards
};

TEST_F(UsageFormTest, SaveStoresTheShownLinkExactlyAndReportsOnlyRealChanges) {
    auto tick = [](const char* name) { return [name](QWidget& form) { Tick(form, name); }; };
    auto all = [](std::vector<std::function<void(QWidget&)>> steps) {
        return [steps](QWidget& form) {
            for (const auto& step : steps) step(form);
        };
    };
    const SaveCase cases[] = {
        {"nothing", [](QWidget&) {}, false, "Дом|BLD_ADDR|HOUSE|opt=0|mode=0"},
        {"case ticked and unticked",
         all({tick("CaseInsensitiveCheck"), tick("CaseInsensitiveCheck")}), false,
         "Дом|BLD_ADDR|HOUSE|opt=0|mode=0"},
        {"case, partial at word starts",
         all({tick("CaseInsensitiveCheck"), tick("PartialValueCheck"), tick("PartialWordRadio")}),
         true, "Дом|BLD_ADDR|HOUSE|opt=3|mode=1"},
        {"partial cast at the start",
         all({tick("PartialValueCheck"), tick("CastRequiredCheck"), tick("PartialValueRadio")}),
         true, "Дом|BLD_ADDR|HOUSE|opt=6|mode=2"},
        {"other table and column",
         [](QWidget& form) {
             Choose(Combo(form, "LinkTableCombo"), QStringLiteral("Здания: основные сведения"));
             Choose(Combo(form, "LinkFieldCombo"), QStringLiteral("WALLS"));
         },
         true, "Дом|BLD_MAIN|WALLS|opt=0|mode=0"},
        {"other table, no column picked",
         [](QWidget& form) {
             Choose(Combo(form, "LinkTableCombo"), QStringLiteral("Техническое состояние зданий"));
         },
         true, "Дом|BLD_TECH||opt=0|mode=0"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTemplateUsage usage;
        usage.Assign(Usage(kAddressOnBuildings));
        const std::string before = UsageText(usage);
        auto form = Open(usage);
        ClickRow(*form, 1);
        c.act(*form);
        // The change is taken in when another row is shown, and again by Save.
        ClickRow(*form, 0);
        ClickRow(*form, 1);
        EXPECT_EQ(form->Save(usage), c.changed);
        EXPECT_EQ(LinkText(usage.Items(1)), c.link);
        if (!c.changed) {
            EXPECT_EQ(UsageText(usage), before);
        }
    }
}

TEST_F(UsageFormTest, OkAndEscEndTheModalRun) {
    TTemplateUsage& usage = Usage(kStreetOnParcels);
    const std::string before = UsageText(usage);
    auto form = Open(usage);
    form->hide();
    QTimer::singleShot(
        0, [&] { QTest::mouseClick(Find<QPushButton>(*form, "OkButton"), Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), TDllForm::kModalOk);
    EXPECT_FALSE(form->Save(usage));
    EXPECT_EQ(UsageText(usage), before);

    // Esc closes with Cancel wherever the focus is, here in the link list.
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(form.get());
        Tick(*form, "CaseInsensitiveCheck");
        QTest::keyClick(List(*form), Qt::Key_Escape);
    });
    EXPECT_EQ(form->ShowModal(), TDllForm::kModalCancel);
}

TEST_F(UsageFormTest, ChoosingAnotherLayerReplacesTheTablesButNotTheStoredLinks) {
    TTemplateUsage& usage = Usage(kStreetOnBuildings);
    auto form = Open(usage);
    auto* button = Find<QPushButton>(*form, "SelectLayerButton");
    EXPECT_EQ(Shown(*form), "Адреса зданий|STREET_CODE|0 0 100 0");

    // Cancelling the chooser changes nothing.
    const std::string title =
        DriveChooser([&] { QTest::mouseClick(button, Qt::LeftButton); }, QString());
    EXPECT_EQ(title, "Выберите слой");
    EXPECT_EQ(LayerText(*form), "[Город] Здания");
    EXPECT_EQ(Shown(*form), "Адреса зданий|STREET_CODE|0 0 100 0");

    DriveChooser([&] { QTest::mouseClick(button, Qt::LeftButton); }, QStringLiteral("Участки"));
    EXPECT_EQ(LayerText(*form), "[Город] Участки");
    auto* tables = Combo(*form, "LinkTableCombo");
    EXPECT_EQ(ComboTexts(*tables), "Земельные участки|Правообладатели участков");
    EXPECT_EQ(tables->currentIndex(), -1);
    EXPECT_EQ(Enabled(*form), "1 1 1 0 0 0 000 0");
    // The other links keep their tables until they are shown and stored.
    EXPECT_EQ(LinkText(form->WorkingUsage().Items(1)), "Номер|BLD_ADDR|HOUSE|opt=3|mode=2");

    Choose(tables, QStringLiteral("Земельные участки"));
    EXPECT_EQ(ComboTexts(*Combo(*form, "LinkFieldCombo")),
              "ID|CAD_NUM|AREA|LAND_USE|STREET_CODE|HOUSE");
    Choose(Combo(*form, "LinkFieldCombo"), QStringLiteral("STREET_CODE"));
    EXPECT_TRUE(form->Save(usage));
    EXPECT_EQ(UsageText(usage),
              "Объекты на улице@PARCELS\n"
              "Улица|PRC_MAIN|STREET_CODE|opt=0|mode=0\n"
              "Номер|BLD_ADDR|HOUSE|opt=3|mode=2\n"
              "Описание|BLD_MAIN|NOTE|opt=0|mode=0");
}

TEST_F(UsageFormTest, ALayerTheHostDoesNotKnowShowsAsUnsetWithoutTablesOrMessages) {
    TTemplateUsage usage;
    usage.Assign(Usage(kAddressOnBuildings));
    usage.LayerId = "NO_SUCH";
    auto form = Open(usage);
    EXPECT_EQ(LayerText(*form), "[Не задан]");
    EXPECT_EQ(Combo(*form, "LinkTableCombo")->count(), 0);
    // A layer is set, so a table may be chosen, but there is none to choose.
    EXPECT_EQ(Enabled(*form), "1 1 1 0 0 0 000 0");
    // errors_ stays empty (checked in TearDown).
}

TEST_F(UsageFormTest, TheTemplateIsFoundWithoutRegardToLetterCase) {
    TTemplateUsage usage;
    usage.Assign(Usage(kAddressOnBuildings));
    usage.TemplateName = "АДРЕС ЗДАНИЯ";
    auto form = Open(usage);
    EXPECT_EQ(Combo(*form, "TemplateCombo")->currentText().toStdString(), "Адрес здания");
    EXPECT_EQ(Shown(*form), "Адреса зданий|STREET_CODE|0 0 100 0");
    // The name keeps its letters until another template is chosen.
    EXPECT_FALSE(form->Save(usage));
    EXPECT_EQ(usage.TemplateName, "АДРЕС ЗДАНИЯ");
}

// A usage of a template that is not in the list: its links are listed, never shown, and kept
// byte for byte, although their table is not one of the layer's (showing and storing the link
// would lose it); choosing a template replaces them.
TEST_F(UsageFormTest, LinksOfAMissingTemplateAreListedButNeitherShownNorChanged) {
    TTemplateUsage usage;
    usage.Assign(Usage(kAddressOnBuildings));
    usage.TemplateName = "Удалённый шаблон";
    usage.Items(0).LinkTable = "GONE";
    usage.Items(0).PartialMode = 7;
    const std::string before = UsageText(usage);
    auto form = Open(usage);
    EXPECT_EQ(Combo(*form, "TemplateCombo")->currentIndex(), -1);
    EXPECT_EQ(Rows(*form), "Улица|Дом|Корпус|Индекс");
    EXPECT_EQ(Enabled(*form), "0 0 0 0 0 0 000 0");
    EXPECT_EQ(Shown(*form), "||0 0 000 0");
    EXPECT_FALSE(form->Save(usage));
    EXPECT_EQ(UsageText(usage), before);

    Choose(Combo(*form, "TemplateCombo"), QStringLiteral("Адрес здания"));
    EXPECT_EQ(Enabled(*form), "1 1 1 0 0 0 000 0");
    EXPECT_TRUE(form->Save(usage));
    EXPECT_EQ(UsageText(usage),
              "Адрес здания@BUILDINGS\n"
              "Улица|||opt=0|mode=0\n"
              "Дом|||opt=0|mode=0\n"
              "Корпус|||opt=0|mode=0\n"
              "Индекс|||opt=0|mode=0");
}

}  // namespace
}  // namespace ts
