/*
 * Implements the add-on facing session object: the framework and automation interfaces all read
 * the one open project, and the database and project calls run inside Guard, which turns
 * exceptions into E_FAIL and stores their text in the error log for GetLastError. OpenProject and
 * CloseProject change the project, active map, selection and shown rectangle, and these changes
 * reach the registered listeners through Notify. Automation wrappers are created fresh on each
 * request and carry the project generation they were made for, so ProjectOf can refuse them after
 * the project is closed or replaced.
 */
#include "host/project/host_session.h"

#include <algorithm>
#include <limits>

#include "host/project/host_environment.h"
#include "host/project/text_list.h"
#include "host/project/tavra_db.h"
#include "host/project/tavra_main_window.h"
#include "host/project/tavra_map.h"
#include "host/project/tavra_selection.h"
#include "host/project/tavra_settings.h"
#include "platform/errors.h"

namespace tavra {
namespace {

constexpr char kNoProject[] = "No project is open";

}  // namespace

ts::ComPtr<THostSession> THostSession::Create(TOptions options) {
    return ts::MakeCom<THostSession>(std::move(options));
}

// The selection's callback forwards each announced change to the listeners with the full ID list;
// settings notices are reported as host errors under the source "Tavra".
THostSession::THostSession(TOptions options)
    : userName_(options.UserName.empty() ? CurrentUserName() : options.UserName),
      settings_(options.SettingsPath.empty() ? DefaultSettingsPath() : options.SettingsPath),
      errorLog_(ts::MakeCom<TErrorLog>()),
      selection_([this] {
          Notify([this](TSessionListener& l) { l.SelectionChanged(selection_.Ids()); });
      }) {
    settings_.SetNotice(
        [log = errorLog_.Get()](const std::string& message) { log->ReportHostError("Tavra", message); });
}

THostSession::~THostSession() = default;

template <class Body>
ts::HRESULT THostSession::Guard(const char* source, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        errorLog_->RecordFailure(source, e.what());
    } catch (...) {
        errorLog_->RecordFailure(source, "Unknown error");
    }
    // Reached only after a caught exception; a std::exception keeps its what() text, anything else
    // is stored as "Unknown error".
    return ts::E_FAIL;
}

template <class Event>
void THostSession::Notify(Event&& event) {
    // A listener may remove itself (or another) while it is told.
    const auto listeners = listeners_;
    // Iterating a copy keeps the loop valid when listeners_ changes, and the check against the
    // live list skips a listener removed earlier in this same round.
    for (TSessionListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            event(*listener);
}

void THostSession::OpenProject(const std::string& path) {
    // The new database is opened before the old one is closed, so if opening throws, the current
    // project and its state stay untouched.
    auto project = TProjectDatabase::Open(path);
    CloseProject();
    project_ = std::move(project);
    // Bumping the generation makes ProjectOf refuse every automation object made for the previous
    // project, even when the same path is reopened: objects made at generation 3 fail once it is
    // 4.
    ++generation_;
    const auto maps = project_->Maps();
    activeMapId_ = maps.empty() ? std::string() : maps.front().Id;
    Notify([](TSessionListener& l) { l.ProjectOpened(); });
}

void THostSession::CloseProject() {
    if (!project_) return;
    // Listeners hear ProjectClosing while the project is still open, so they can read it; clearing
    // the selection afterwards may announce an empty selection.
    Notify([](TSessionListener& l) { l.ProjectClosing(); });
    selection_.Clear();
    lastShownRect_.reset();
    activeMapId_.clear();
    project_.reset();
}

TProjectDatabase& THostSession::Project() {
    if (!project_) throw ts::EError(kNoProject);
    return *project_;
}

TProjectDatabase& THostSession::ProjectOf(std::uint64_t generation) {
    // Closing alone leaves generation_ unchanged, so the null check is what refuses objects
    // between a close and the next open.
    if (!project_ || generation != generation_) throw ts::EError(kNoProject);
    return *project_;
}

void THostSession::SetActiveMap(const std::string& mapId) {
    // An empty ID skips the check, so clearing the active map works even with no project open;
    // otherwise Project() throws first when none is.
    if (!mapId.empty() && !Project().FindMap(mapId))
        throw ts::EError("The project has no map with ID \"" + mapId + "\"");
    if (mapId == activeMapId_) return;
    activeMapId_ = mapId;
    Notify([&](TSessionListener& l) { l.ActiveMapChanged(mapId); });
}

bool THostSession::DeleteMapObject(const std::string& objectId) {
    // Listeners get the row as it was: its layer and box are gone from the project afterwards.
    const auto object = Project().FindObject(objectId);
    // The row is fetched first because Project().DeleteMapObject removes it; a missing row or a
    // failed delete returns false before the selection or listeners are touched.
    if (!object || !Project().DeleteMapObject(objectId)) return false;
    selection_.Remove(objectId);
    Notify([&](TSessionListener& l) { l.MapObjectDeleted(*object); });
    return true;
}

void THostSession::AddListener(TSessionListener* listener) {
    // Null pointers and listeners already registered are ignored, so each listener is told each
    // event at most once.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void THostSession::RemoveListener(TSessionListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void THostSession::ShowRect(const ts::TavraRect& rect, int mode) {
    if (!project_ || activeMapId_.empty()) throw ts::EError("No map window is open");
    // The rectangle is kept before listeners are told, so a listener reading LastShownRect already
    // sees it.
    lastShownRect_ = TShownRect{rect, mode};
    Notify([&](TSessionListener& l) { l.RectShown(rect, mode); });
}

// IGvAddOnManager

ts::HRESULT THostSession::GetMainWindow(ts::WindowHandle& window) {
    window = mainWindow_;
    return ts::S_OK;
}

ts::HRESULT THostSession::GetApplicationWindow(ts::WindowHandle& window) {
    window = applicationWindow_;
    return ts::S_OK;
}

// IGvErrorLog

ts::HRESULT THostSession::ReportError(const ts::TGvShortName& source,
                                      const ts::TGvShortName& text) {
    return errorLog_->ReportError(source, text);
}

ts::HRESULT THostSession::GetLastError(ts::TGvShortName& source, ts::TGvShortName& text) {
    return errorLog_->GetLastError(source, text);
}

// IGvGISDatabase

ts::HRESULT THostSession::ReadStream(const ts::TGvShortName& name, ts::IStream* dest) {
    return Guard("IGvGISDatabase.ReadStream", [&]() -> ts::HRESULT {
        if (!dest) throw ts::EError("ReadStream was given no stream to copy into");
        const auto bytes = Project().ReadStream(name.Str());
        // A project without a stream of that name answers S_FALSE and writes nothing to dest.
        if (!bytes) return ts::S_FALSE;
        std::uint32_t written = 0;
        const auto size = static_cast<std::uint32_t>(bytes->size());
        // A short write counts as failure, raised as EError so Guard records it.
        if (ts::Failed(dest->Write(bytes->data(), size, &written)) || written != size)
            throw ts::EError("Cannot copy the project stream \"" + name.Str() + "\"");
        return ts::S_OK;
    });
}

ts::HRESULT THostSession::WriteStream(const ts::TGvShortName& name, ts::IStream* source) {
    return Guard("IGvGISDatabase.WriteStream", [&]() -> ts::HRESULT {
        if (!source) throw ts::EError("WriteStream was given no stream to store");
        TProjectDatabase& project = Project();
        const std::string failed = "Cannot read the stream to store as \"" + name.Str() + "\"";
        std::uint64_t end = 0;
        // The stream's length is found by seeking to its end, then it is rewound so the read
        // starts at byte 0.
        if (ts::Failed(source->Seek(0, ts::STREAM_SEEK_END, &end)) ||
            ts::Failed(source->Seek(0, ts::STREAM_SEEK_SET, nullptr)))
            throw ts::EError(failed);
        // Capping at INT32_MAX keeps the length within the 32-bit count that Read takes.
        if (end > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw ts::EError("The stream \"" + name.Str() + "\" is larger than 2 GiB");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
        std::uint32_t read = 0;
        const auto size = static_cast<std::uint32_t>(end);
        if (size && (ts::Failed(source->Read(bytes.data(), size, &read)) || read != size))
            throw ts::EError(failed);
        project.WriteStream(name.Str(), bytes);
        return ts::S_OK;
    });
}

ts::HRESULT THostSession::GetLayerTables(const ts::TGvId& layerId, ts::IGvIDsList** tableIds) {
    // The out pointer is cleared before Guard, so a caller sees null, not stale memory, whenever
    // E_FAIL comes back.
    if (tableIds) *tableIds = nullptr;
    return Guard("IGvGISDatabase.GetLayerTables", [&]() -> ts::HRESULT {
        if (!tableIds) throw ts::EError("GetLayerTables was given no place for the list");
        TProjectDatabase& project = Project();
        if (!project.FindLayer(layerId.Str()))
            throw ts::EError("The project has no layer with ID \"" + layerId.Str() + "\"");
        // Table IDs are collected in the order LayerTables returns them; the list's reference is
        // detached into *tableIds, so the caller owns it.
        std::vector<std::string> ids;
        for (auto& table : project.LayerTables(layerId.Str())) ids.push_back(table.Id);
        *tableIds = MakeIdsList(std::move(ids), errorLog_).Detach();
        return ts::S_OK;
    });
}

ts::HRESULT THostSession::GetTableInfo(const ts::TGvId& tableId, ts::TGvTableInfo& info) {
    return Guard("IGvGISDatabase.GetTableInfo", [&]() -> ts::HRESULT {
        const auto table = Project().FindSemTable(tableId.Str());
        if (!table)
            throw ts::EError("The project has no semantic table with ID \"" + tableId.Str() + "\"");
        info.Flags = table->Flags;
        info.Caption.Assign(table->Caption);
        info.TableName.Assign(table->TableName);
        return ts::S_OK;
    });
}

ts::HRESULT THostSession::GetMapInfo(const ts::TGvId& mapId, ts::TGvMapInfo& info) {
    return Guard("IGvGISDatabase.GetMapInfo", [&]() -> ts::HRESULT {
        const auto map = Project().FindMap(mapId.Str());
        if (!map) throw ts::EError("The project has no map with ID \"" + mapId.Str() + "\"");
        info.Id.Assign(map->Id);
        info.Caption.Assign(map->Caption);
        return ts::S_OK;
    });
}

ts::HRESULT THostSession::GetMapLayers(const ts::TGvId& mapId, ts::IGvIDsList** layerIds) {
    if (layerIds) *layerIds = nullptr;
    return Guard("IGvGISDatabase.GetMapLayers", [&]() -> ts::HRESULT {
        if (!layerIds) throw ts::EError("GetMapLayers was given no place for the list");
        TProjectDatabase& project = Project();
        if (!project.FindMap(mapId.Str()))
            throw ts::EError("The project has no map with ID \"" + mapId.Str() + "\"");
        std::vector<std::string> ids;
        for (auto& layer : project.MapLayers(mapId.Str())) ids.push_back(layer.Id);
        *layerIds = MakeIdsList(std::move(ids), errorLog_).Detach();
        return ts::S_OK;
    });
}

ts::HRESULT THostSession::GetLayerInfo(const ts::TGvId& layerId, ts::TGvLayerInfo& info) {
    return Guard("IGvGISDatabase.GetLayerInfo", [&]() -> ts::HRESULT {
        const auto layer = Project().FindLayer(layerId.Str());
        if (!layer) throw ts::EError("The project has no layer with ID \"" + layerId.Str() + "\"");
        info.MapId.Assign(layer->MapId);
        info.Caption.Assign(layer->Caption);
        return ts::S_OK;
    });
}

// IGvMapProject

ts::HRESULT THostSession::GetMaps(ts::IGvIDsList** mapIds) {
    if (mapIds) *mapIds = nullptr;
    return Guard("IGvMapProject.GetMaps", [&]() -> ts::HRESULT {
        if (!mapIds) throw ts::EError("GetMaps was given no place for the list");
        std::vector<std::string> ids;
        for (auto& map : Project().Maps()) ids.push_back(map.Id);
        *mapIds = MakeIdsList(std::move(ids), errorLog_).Detach();
        return ts::S_OK;
    });
}

// ITavraApplication

ts::ComPtr<ts::ITavraMainWindow> THostSession::MainWindow() {
    // Each call makes a new wrapper that holds a ComPtr to this session, so the session lives at
    // least as long as the add-on keeps the wrapper.
    return ts::MakeCom<TTavraMainWindow>(ts::ComPtr<THostSession>(this));
}

ts::ComPtr<ts::ITavraSelection> THostSession::Selection() {
    return ts::MakeCom<TTavraSelection>(ts::ComPtr<THostSession>(this));
}

ts::ComPtr<ts::ITavraDb> THostSession::ActiveDb() {
    if (!project_) return nullptr;
    // The database wrapper is bound to the current generation, so it fails once this project is
    // closed or replaced.
    return ts::MakeCom<TTavraDb>(ts::ComPtr<THostSession>(this), generation_);
}

ts::ComPtr<ts::ITavraMap> THostSession::ActiveMap() {
    if (!project_ || activeMapId_.empty()) return nullptr;
    // An active map ID whose map is no longer found gives null rather than an error; the found row
    // is moved into the wrapper.
    auto map = project_->FindMap(activeMapId_);
    if (!map) return nullptr;
    return ts::MakeCom<TTavraMap>(ts::ComPtr<THostSession>(this), generation_, std::move(*map));
}

ts::ComPtr<ts::ITavraSettings> THostSession::Settings() {
    return ts::MakeCom<TTavraSettings>(ts::ComPtr<THostSession>(this));
}

}  // namespace tavra
