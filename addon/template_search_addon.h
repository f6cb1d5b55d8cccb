#pragma once
// The template search add-on: publishes one macro per search template, the template menu and
// the options macro, and keeps the project's search data while the module is loaded.

#include <cstdint>
#include <string>
#include <vector>

#include "addon/gv_custom_addon.h"
#include "addon/interfaces/tavra_automation.h"
#include "model/template_search_data.h"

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
inline constexpr char kAdminOnlyText[] =
    "Только администратор базы данных, может настроить шаблоны поиска";
inline constexpr char kNoDatabaseForRightsText[] =
    "База данных не открыта: нельзя проверить права администратора";

class TTemplateSearchAddOn final : public TGvCustomAddon {
public:
    TTemplateSearchAddOn();

    TTemplateSearchData Data;

    void Connect(IGvAddOnManager* host) override;
    ComPtr<IGvMacroAttrsListImp> GetMacros() override;
    void ExecuteMacro(std::int32_t id, std::int32_t param) override;
    void Notify(std::int32_t code, IGvParamsList* params) override;
    bool GetMacroBitmap(IStream* dest, std::int32_t id) override;

    // The first template named as the macro's template was at the last GetMacros; null if none.
    TSearchTemplate* FindTemplateByMacroId(std::int32_t id) const;

private:
    void LoadData();
    void ShowOptions();
    void CheckAdministrator();
    void OpenSearchForm(TSearchTemplate& t);
    // Entered through the add-on manager; raises when the host does not offer it.
    ComPtr<ITavraApplication> HostApplication() const;

    // Entry i: the name of the template that had index i at the last GetMacros.
    std::vector<std::string> macroTemplateNames_;
};

}  // namespace ts
