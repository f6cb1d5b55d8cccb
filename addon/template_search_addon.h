#pragma once
// The template search add-on: publishes one macro per search template, the template menu and
// the options macro, and keeps the project's search data while the module is loaded.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "addon/gv_custom_addon.h"
#include "addon/interfaces/tavra_automation.h"
#include "model/template_search_data.h"
#include "search/addon_context.h"

namespace ts {

inline constexpr GUID CLSID_TemplateSearchAddOn =
    MakeGuid("{5E2D9C40-3B71-4F0A-9C1E-7A4B2D8E6F13}");
inline constexpr char kTemplateSearchAddOnName[] = "Поиск по шаблону";
inline constexpr char kTemplateSearchAddOnDescription[] =
    "Модуль поиска объектов по заданному шаблону";
inline constexpr std::int32_t kTemplateSearchAddOnFlags = 130;

inline constexpr std::int32_t kOptionsMacroId = 1;
inline constexpr std::int32_t kTemplateMenuMacroId = 3;
inline constexpr std::int32_t kFirstTemplateMacroId = 100;

// Host notifications.
inline constexpr std::int32_t kNotifyCloseSearchForms = 2;
inline constexpr std::int32_t kNotifyObjectDeleted = 128;

inline constexpr char kOptionsBitmapResource[] = "TEMPLATESEARCH_OPTIONS";
inline constexpr char kByTemplateBitmapResource[] = "TEMPLATESEARCH_BYTEMPLATE";

inline constexpr char kLoadNoMemoryText[] =
    "Ошибка загрузки данных поиска по шаблону: Недостаточно памяти";
inline constexpr char kSaveNoMemoryText[] =
    "Ошибка сохранения данных поиска по шаблону: Недостаточно памяти";
inline constexpr char kAdminOnlyText[] =
    "Только администратор базы данных, может настроить шаблоны поиска";
inline constexpr char kNoDatabaseForRightsText[] =
    "База данных не открыта: нельзя проверить права администратора";

inline constexpr char kDatabaseClosedText[] = "База данных закрыта";

class TTemplateSearchForm;

class TTemplateSearchAddOn final : public TGvCustomAddon {
public:
    TTemplateSearchAddOn();
    ~TTemplateSearchAddOn() override;

    TTemplateSearchData Data;

    // What the dialogs reach the host through while this add-on is connected.
    const TAddOnContext& Context() const { return context_; }

    void Connect(IGvAddOnManager* host) override;
    void Disconnect() override;
    ComPtr<IGvMacroAttrsListImp> GetMacros() override;
    void ExecuteMacro(std::int32_t id, std::int32_t param) override;
    void Notify(std::int32_t code, IGvParamsList* params) override;
    bool GetMacroBitmap(IStream* dest, std::int32_t id) override;

    // The first template named as the macro's template was at the last GetMacros; null if none.
    TSearchTemplate* FindTemplateByMacroId(std::int32_t id) const;

    // Opens the template's search window, or shows the one already open (restored when
    // minimised, shown again when hidden).
    void OpenSearchForm(TSearchTemplate& t);
    // Closes every search window, hidden ones included; each frees itself.
    void CloseSearchForms();
    // The open search windows by template (the templates are this add-on's Data).
    const std::map<const TSearchTemplate*, TTemplateSearchForm*>& SearchForms() const {
        return searchForms_;
    }

private:
    class TContext final : public TAddOnContext {
    public:
        explicit TContext(const TTemplateSearchAddOn& addOn) : addOn_(addOn) {}
        IGvGISDatabase& GISDatabase() const override;
        IGvMapProject& MapProject() const override;
        HRESULT CheckResult(HRESULT code) const override;
        ComPtr<ITavraApplication> Application() const override;

    private:
        const TTemplateSearchAddOn& addOn_;
    };

    void LoadData();
    void SaveData();
    void ShowOptions();
    void CheckAdministrator();
    // A pop-up menu of all templates at the mouse cursor; the pick opens its search window.
    void ShowTemplateMenu();
    // Entered through the add-on manager; raises when the host does not offer it.
    ComPtr<ITavraApplication> HostApplication() const;

    // Entry i: the name of the template that had index i at the last GetMacros.
    std::vector<std::string> macroTemplateNames_;
    // One window per template; a window's destruction removes its entry (the windows are
    // owned by Qt, not by this map).
    std::map<const TSearchTemplate*, TTemplateSearchForm*> searchForms_;
    TContext context_{*this};
};

}  // namespace ts
