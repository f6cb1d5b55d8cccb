/*
 * The add-on's work inside the host. Connect passes the host's owner window and title to the
 * dialogs and loads Data from the project's named stream. GetMacros publishes one macro per
 * template, numbered from kFirstTemplateMacroId, and records the template names; ExecuteMacro and
 * GetMacroBitmap later map a macro id back to a template through those names. The options dialog
 * replaces Data, but only after every search window has been closed, and then writes Data back to
 * the project. Search windows are kept one per template in searchForms_, and each window's
 * Destroying signal removes its own entry. TContext gives the dialogs the host interfaces and
 * raises when the add-on is not connected.
 */
#include "addon/template_search_addon.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "addon/bitmap_stream.h"
#include "admin/template_search_options_form.h"
#include "addon/module_bitmaps.h"
#include "model/host_stream.h"
#include "platform/cp1251.h"
#include "addon/gv_module.h"
#include "platform/errors.h"
#include "search/window/template_search_form.h"
#include "widgets/dll_form.h"

namespace ts {
namespace {

constexpr char kServiceMenu[] = "С&ервис\\&Поиск по шаблону";
constexpr char kMacroCaption[] = "Поиск по шаблону";
constexpr char kTemplateGroup[] = "Шаблоны поиска";
constexpr char kToolbar[] = "Поиск по шаблону";
constexpr char kNoParamsText[] = "Уведомление пришло без списка параметров";
constexpr std::size_t kObjectIdBytes = 15;

// The bitmap id is set to the macro id, which is the number GetMacroBitmap branches on.
TGvMacroAttrs Macro(std::int32_t id, std::string_view name, std::string_view caption,
                    std::string_view menuPath, std::string_view toolbar, std::string_view group) {
    TGvMacroAttrs m;
    m.Id = id;
    m.Name.Assign(name);
    m.Caption.Assign(caption);
    m.MenuPath.Assign(menuPath);
    m.ToolbarName.Assign(toolbar);
    m.GroupName.Assign(group);
    m.BitmapId = id;
    return m;
}

}  // namespace

TTemplateSearchAddOn::TTemplateSearchAddOn()
    : TGvCustomAddon(CLSID_TemplateSearchAddOn, kTemplateSearchAddOnName,
                     kTemplateSearchAddOnDescription, kTemplateSearchAddOnFlags) {}

TTemplateSearchAddOn::~TTemplateSearchAddOn() {
    // The windows' code leaves with the module: none may outlive the add-on.
    CloseSearchForms();
}

void TTemplateSearchAddOn::Connect(IGvAddOnManager* host) {
    TGvCustomAddon::Connect(host);
    TDllForm::SetOwnerWindow(static_cast<QWidget*>(GvModule().OwnerWindow));
    TDllForm::SetApplicationTitle(QString::fromStdString(GvModule().ApplicationTitle));
    LoadData();
}

void TTemplateSearchAddOn::Disconnect() {
    TGvCustomAddon::Disconnect();
    // Open search windows stay; new ones get no owner until the next connection.
    TDllForm::SetOwnerWindow(nullptr);
    TDllForm::SetApplicationTitle({});
}

void TTemplateSearchAddOn::LoadData() {
    ComPtr<IStream> stream;
    try {
        stream = CreateMemoryIStream();
    } catch (const std::bad_alloc&) {
        throw EError(kLoadNoMemoryText);
    }
    const HRESULT copied = GISDatabase.Call(
        &IGvGISDatabase::ReadStream, TGvShortName::From(kSearchDataStreamName), stream.Get());
    // Any other success code means the project has no such stream: the data stays as it is.
    if (copied != S_OK) return;
    // The host stream is copied into a memory buffer, which is rewound to its start before Data
    // parses it.
    TMemoryStream buffer;
    CopyHostStreamToBuffer(*stream, buffer);
    buffer.SetPosition(0);
    Data.LoadFromStream(buffer);
}

ComPtr<IGvMacroAttrsListImp> TTemplateSearchAddOn::GetMacros() {
    ComPtr<IGvMacroAttrsListImp> list = TGvCustomAddon::GetMacros();
    // The list is rebuilt on every call, so macro ids follow the template order at this call. For
    // example, templates A and B become ids 100 and 101, named TemplateSearch1 and
    // TemplateSearch2. A later change to Data renumbers nothing until the next call.
    macroTemplateNames_.clear();
    // The prefix test below runs on the stored bytes, so the service menu path is converted to
    // CP1251 before the comparison.
    const std::string serviceMenu = Utf8ToCp1251(kServiceMenu);
    int inServiceMenu = 0;
    for (int i = 0; i < Data.Templates.Count(); ++i) {
        const TSearchTemplate& t = Data.Templates.Items(i);
        macroTemplateNames_.push_back(t.Name);
        const std::int32_t id = kFirstTemplateMacroId + i;
        // A single word is no menu path: such a template is in no menu.
        const bool hasMenuPath = t.MenuPath.find('\\') != std::string::npos;
        TGvMacroAttrs m =
            Macro(id, "TemplateSearch" + std::to_string(i + 1),
                  std::string(kMacroCaption) + " \"" + t.Name + "\"",
                  hasMenuPath ? t.MenuPath : std::string(), t.ToolbarName, kTemplateGroup);
        m.ShortCut = t.ShortCut;
        // Compared as stored, after the cut to 63 bytes.
        if (m.MenuPath.Bytes().starts_with(serviceMenu)) ++inServiceMenu;
        list->Add(m);
    }
    // One separator entry, a path ending in "\-", follows all the templates placed under the
    // service menu, however many there are. It comes before the two fixed items.
    if (inServiceMenu > 0) {
        TGvMacroAttrs separator;
        separator.MenuPath.Assign(std::string(kServiceMenu) + "\\-");
        list->Add(separator);
    }
    list->Add(Macro(kTemplateMenuMacroId, "TemplateSearchByTemplate", "Поиск по шаблону",
                    std::string(kServiceMenu) + "\\По &шаблону...", kToolbar, "Поиск"));
    list->Add(Macro(kOptionsMacroId, "TemplateSearchOptions", "Настройка поиска по шаблону",
                    std::string(kServiceMenu) + "\\&Настройка...", kToolbar, "Настройка"));
    return list;
}

TSearchTemplate* TTemplateSearchAddOn::FindTemplateByMacroId(std::int32_t id) const {
    // The subtraction is done in 64 bits so that no id can overflow it. For example, id 101 gives
    // index 1, and that name is looked up in the current Data. If the template was renamed since
    // GetMacros, the result is null; if two templates share the name, the first one is returned.
    const std::int64_t index = std::int64_t{id} - kFirstTemplateMacroId;
    if (index < 0 || index >= static_cast<std::int64_t>(macroTemplateNames_.size())) return nullptr;
    return Data.Templates.FindByName(macroTemplateNames_[static_cast<std::size_t>(index)]);
}

void TTemplateSearchAddOn::ExecuteMacro(std::int32_t id, std::int32_t) {
    if (id == kOptionsMacroId) {
        ShowOptions();
    } else if (id == kTemplateMenuMacroId) {
        ShowTemplateMenu();
    } else if (TSearchTemplate* t = FindTemplateByMacroId(id)) {
        OpenSearchForm(*t);
    }
}

void TTemplateSearchAddOn::ShowOptions() {
    CheckAdministrator();
    TTemplateSearchOptionsForm form;
    form.SetData(context_, Data);
    // A cancelled dialog, or one with unchanged data, returns without closing any windows or
    // saving.
    if (form.ShowModal() != TDllForm::kModalOk || !form.Differs(Data)) return;
    // The search windows show templates of Data, which is about to be replaced: they close
    // first, while their templates still exist.
    CloseSearchForms();
    form.GetData(Data);
    SaveData();
}

void TTemplateSearchAddOn::SaveData() {
    ComPtr<IStream> stream;
    try {
        stream = CreateMemoryIStream();
    } catch (const std::bad_alloc&) {
        throw EError(kSaveNoMemoryText);
    }
    TMemoryStream buffer;
    Data.SaveToStream(buffer);
    buffer.SetPosition(0);
    CopyBufferToHostStream(buffer, *stream);
    GISDatabase.Call(&IGvGISDatabase::WriteStream, TGvShortName::From(kSearchDataStreamName),
                     stream.Get());
}

void TTemplateSearchAddOn::CheckAdministrator() {
    // The check runs only when Data is marked admin-only.
    if (!Data.AdminOnly) return;
    const ComPtr<ITavraDb> db = HostApplication()->ActiveDb();
    // Without an open database there are no rights to ask, so the check cannot pass.
    if (!db) throw EError(kNoDatabaseForRightsText);
    const ComPtr<ITavraUserRights> rights = db->UserRights();
    if (!rights || !rights->HasRight(ITavraUserRights::kDatabaseAdministrator))
        throw EError(kAdminOnlyText);
}

void TTemplateSearchAddOn::ShowTemplateMenu() {
    QMenu menu;
    for (int i = 0; i < Data.Templates.Count(); ++i) {
        QAction* action = menu.addAction(QString::fromStdString(Data.Templates.Items(i).Name));
        // Each action carries its template's index. The index is checked against the current count
        // before it is used.
        action->setData(i);
    }
    QAction* picked = menu.exec(QCursor::pos());
    // Handle what the pick queued before the menu goes away.
    QCoreApplication::processEvents();
    if (!picked) return;
    const int index = picked->data().toInt();
    if (index >= 0 && index < Data.Templates.Count()) OpenSearchForm(Data.Templates.Items(index));
}

void TTemplateSearchAddOn::OpenSearchForm(TSearchTemplate& t) {
    const ComPtr<ITavraApplication> app = HostApplication();
    // Without an active database, no window opens. Only a critical message box is shown, parented
    // to the host's main window when there is one.
    if (!app->ActiveDb()) {
        ComPtr<ITavraMainWindow> main = app->MainWindow();
        QMessageBox box(QMessageBox::Critical, QString(), QString::fromUtf8(kDatabaseClosedText),
                        QMessageBox::Ok, main ? static_cast<QWidget*>(main->Handle()) : nullptr);
        box.exec();
        return;
    }
    TTemplateSearchForm* form = nullptr;
    // Windows are keyed by template address. The same template gets its existing window back, and
    // a template object that replaced it in Data gets a new entry.
    if (const auto it = searchForms_.find(&t); it != searchForms_.end()) {
        form = it->second;
    } else {
        auto created = std::make_unique<TTemplateSearchForm>();
        created->Initialize(app, &t, &Data.Usages);
        form = created.release();  // Qt owns it now: it frees itself when closed
        searchForms_[&t] = form;
        // The key is captured by value, so the entry can be erased even after the template is
        // gone.
        QObject::connect(form, &TTemplateSearchForm::Destroying, [this, key = &t] {
            searchForms_.erase(key);
        });
    }
    if (form->isMinimized()) form->showNormal();
    form->show();
    form->raise();
    form->activateWindow();
}

void TTemplateSearchAddOn::CloseSearchForms() {
    // Each window removes itself from the map as it is destroyed, so work on a copy.
    std::vector<QPointer<TTemplateSearchForm>> forms;
    // The QPointer copies read as null for any window deleted while another one was being deleted,
    // so such a window is skipped.
    for (const auto& [key, form] : searchForms_) forms.emplace_back(form);
    for (const auto& form : forms)
        if (form) delete form.data();
}

void TTemplateSearchAddOn::Notify(std::int32_t code, IGvParamsList* params) {
    if (code == kNotifyCloseSearchForms) {
        CloseSearchForms();
    } else if (code == kNotifyObjectDeleted) {
        if (!params) throw EError(kNoParamsText);
        TGvShortName item;
        CheckHostResult(params->GetItem(4, item));
        // The object id is the first kObjectIdBytes bytes of parameter 4, converted from CP1251.
        // Every open search window is asked to drop that object.
        const std::string objectId = Cp1251ToUtf8(item.Bytes().substr(0, kObjectIdBytes));
        for (const auto& [key, form] : searchForms_) form->RemoveObject(objectId);
    }
}

bool TTemplateSearchAddOn::GetMacroBitmap(IStream* dest, std::int32_t id) {
    // The two fixed macros use bitmaps built into the module. Template macros use the template's
    // stored icon.
    if (id == kOptionsMacroId || id == kTemplateMenuMacroId) {
        WriteBitmapToStream(dest, ModuleBitmap(id == kOptionsMacroId ? kOptionsBitmapResource
                                                                     : kByTemplateBitmapResource));
        return true;
    }
    const TSearchTemplate* t = FindTemplateByMacroId(id);
    // A stored icon of no bytes is no bitmap the host could show.
    if (!t || !t->Icon || t->Icon->Empty()) return false;
    WriteBitmapToStream(dest, *t->Icon);
    return true;
}

IGvGISDatabase& TTemplateSearchAddOn::TContext::GISDatabase() const {
    // Each accessor raises kNotConnectedText while the add-on holds no connection to the host.
    if (!addOn_.GISDatabase) throw EError(kNotConnectedText);
    return *addOn_.GISDatabase.Get();
}

IGvMapProject& TTemplateSearchAddOn::TContext::MapProject() const {
    if (!addOn_.MapProject) throw EError(kNotConnectedText);
    return *addOn_.MapProject.Get();
}

HRESULT TTemplateSearchAddOn::TContext::CheckResult(HRESULT code) const {
    return CheckHostResult(code);
}

ComPtr<ITavraApplication> TTemplateSearchAddOn::TContext::Application() const {
    return addOn_.HostApplication();
}

ComPtr<ITavraApplication> TTemplateSearchAddOn::HostApplication() const {
    if (!AddOnManager) throw EError(kNotConnectedText);
    // The application is obtained by querying the add-on manager for ITavraApplication.
    ComPtr<ITavraApplication> app =
        ComPtr<IGvAddOnManager>(AddOnManager.Get()).As<ITavraApplication>();
    if (!app) throw EError("Interface not supported: ITavraApplication");
    return app;
}

}  // namespace ts
