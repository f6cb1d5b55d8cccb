#pragma once
// The host as an add-on sees it: one object that answers QueryInterface for every framework
// interface and for the automation model, over the project that is open (or none).
//
// A host creates one session with THostSession::Create, installs its windows, error sink and
// listeners, opens a project and hands the session (as IGvAddOnManager) to each add-on's
// Connect. Automation objects that an add-on keeps stay safe after the project is closed or
// replaced: their calls then fail with "No project is open".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"
#include "addon/interfaces/tavra_automation.h"
#include "host/project/error_log.h"
#include "host/project/map_selection.h"
#include "host/project/project_database.h"
#include "host/project/session_listener.h"
#include "host/project/settings_store.h"

namespace tavra {

struct TShownRect {
    ts::TavraRect Rect;
    int Mode = 0;
};

class THostSession final
    : public ts::ComObject<ts::IGvAddOnManager, ts::IGvErrorLog, ts::IGvGISDatabase,
                           ts::IGvMapProject, ts::IGvMapObjects, ts::IGvMapView, ts::IGvGeometryLib,
                           ts::IGvPreferences, ts::ITavraApplication> {
public:
    struct TOptions {
        std::string UserName;      // empty: CurrentUserName()
        std::string SettingsPath;  // empty: DefaultSettingsPath()
    };

    static ts::ComPtr<THostSession> Create(TOptions options = {});
    explicit THostSession(TOptions options);

    // The project. Opening closes the current one first; the active map becomes the first map.
    void OpenProject(const std::string& path);
    void CloseProject();
    bool HasProject() const { return project_ != nullptr; }
    // Raises EError "No project is open" when there is none.
    TProjectDatabase& Project();
    // Counts opened projects; automation objects remember the one they were made for.
    std::uint64_t ProjectGeneration() const { return generation_; }
    // The project of that generation; raises EError when it was closed or replaced since.
    TProjectDatabase& ProjectOf(std::uint64_t generation);

    // An empty ID leaves no map active. Raises EError for a map the project lacks.
    void SetActiveMap(const std::string& mapId);
    const std::string& ActiveMapId() const { return activeMapId_; }

    // Deletes the object with its semantic rows, drops it from the selection and tells the
    // listeners. False when the project has no such object.
    bool DeleteMapObject(const std::string& objectId);

    // Window handles given to add-ons as owners (null: none, as in the command line).
    void SetMainWindow(ts::WindowHandle window) { mainWindow_ = window; }
    void SetApplicationWindow(ts::WindowHandle window) { applicationWindow_ = window; }
    ts::WindowHandle MainWindowHandle() const { return mainWindow_; }

    // Where ReportError goes; every report is also kept in ReportedErrors.
    void SetErrorSink(TErrorSink sink) { errorLog_->SetSink(std::move(sink)); }
    const std::vector<TReportedError>& ReportedErrors() const { return errorLog_->Reported(); }
    const TReportedError& LastFailure() const { return errorLog_->LastFailure(); }
    const ts::ComPtr<TErrorLog>& ErrorLog() const { return errorLog_; }

    // Listeners are not owned; remove one before it is destroyed.
    void AddListener(TSessionListener* listener);
    void RemoveListener(TSessionListener* listener);

    // Map state that the add-on changes through the automation model.
    TMapSelection& MapSelection() { return selection_; }
    // Raises EError when no map window is open (no project or no active map).
    void ShowRect(const ts::TavraRect& rect, int mode);
    const std::optional<TShownRect>& LastShownRect() const { return lastShownRect_; }

    const std::string& UserName() const { return userName_; }
    TSettingsStore& SettingsStore() { return settings_; }

    // IGvAddOnManager
    ts::HRESULT GetMainWindow(ts::WindowHandle& window) override;
    ts::HRESULT GetApplicationWindow(ts::WindowHandle& window) override;
    // IGvErrorLog
    ts::HRESULT ReportError(const ts::TGvShortName& source, const ts::TGvShortName& text) override;
    ts::HRESULT GetLastError(ts::TGvShortName& source, ts::TGvShortName& text) override;
    // IGvGISDatabase
    ts::HRESULT ReadStream(const ts::TGvShortName& name, ts::IStream* dest) override;
    ts::HRESULT WriteStream(const ts::TGvShortName& name, ts::IStream* source) override;
    ts::HRESULT GetLayerTables(const ts::TGvId& layerId, ts::IGvIDsList** tableIds) override;
    ts::HRESULT GetTableInfo(const ts::TGvId& tableId, ts::TGvTableInfo& info) override;
    ts::HRESULT GetMapInfo(const ts::TGvId& mapId, ts::TGvMapInfo& info) override;
    ts::HRESULT GetMapLayers(const ts::TGvId& mapId, ts::IGvIDsList** layerIds) override;
    ts::HRESULT GetLayerInfo(const ts::TGvId& layerId, ts::TGvLayerInfo& info) override;
    // IGvMapProject
    ts::HRESULT GetMaps(ts::IGvIDsList** mapIds) override;
    // ITavraApplication
    ts::ComPtr<ts::ITavraMainWindow> MainWindow() override;
    ts::ComPtr<ts::ITavraSelection> Selection() override;
    ts::ComPtr<ts::ITavraDb> ActiveDb() override;
    ts::ComPtr<ts::ITavraMap> ActiveMap() override;
    ts::ComPtr<ts::ITavraSettings> Settings() override;

private:
    ~THostSession() override;

    // Runs a framework call: an error becomes E_FAIL with (source, text) kept for GetLastError.
    template <class Body>
    ts::HRESULT Guard(const char* source, Body&& body);
    template <class Event>
    void Notify(Event&& event);

    std::string userName_;
    TSettingsStore settings_;
    ts::ComPtr<TErrorLog> errorLog_;
    std::unique_ptr<TProjectDatabase> project_;
    std::uint64_t generation_ = 0;
    std::string activeMapId_;
    ts::WindowHandle mainWindow_ = nullptr;
    ts::WindowHandle applicationWindow_ = nullptr;
    std::vector<TSessionListener*> listeners_;
    TMapSelection selection_;
    std::optional<TShownRect> lastShownRect_;
};

}  // namespace tavra
