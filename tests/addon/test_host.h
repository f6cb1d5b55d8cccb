#pragma once
// A stand-in for the host: one object offering the add-on manager, the seven other framework
// interfaces and the automation model, recording what the add-on asks of it.

#include <cstdint>
#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"
#include "addon/interfaces/tavra_automation.h"
#include "model/template_search_data.h"
#include "platform/errors.h"

namespace ts::test {

struct Report {
    std::string Source;
    std::string Text;
    friend bool operator==(const Report&, const Report&) = default;
};

// A database whose user holds the administrator right or not.
class TestDb final : public ComObject<ITavraDb, ITavraUserRights> {
public:
    explicit TestDb(bool administrator) : administrator_(administrator) {}

    std::vector<int> RightsAsked;

    bool HasRight(int right) override {
        RightsAsked.push_back(right);
        return right == ITavraUserRights::kDatabaseAdministrator && administrator_;
    }
    ComPtr<ITavraUserRights> UserRights() override { return ComPtr<ITavraUserRights>(this); }

    // Not used by the add-on object's operations.
    bool SemTableExists(const std::string&) override { throw Unused(); }
    ComPtr<ITavraSemTable> SemTable(const std::string&) override { throw Unused(); }
    bool LayerExists(const std::string&) override { throw Unused(); }
    ComPtr<ITavraLayer> Layer(const std::string&) override { throw Unused(); }
    ComPtr<ITavraTables> Tables() override { throw Unused(); }
    std::vector<std::string> TableList() override { throw Unused(); }
    ComPtr<ITavraMapObjects> MapObjects() override { throw Unused(); }

private:
    static EError Unused() { return EError("TestDb: not expected to be called"); }
    bool administrator_;
};

class TestHost final
    : public ComObject<IGvAddOnManager, IGvErrorLog, IGvGISDatabase, IGvMapProject, IGvMapObjects,
                       IGvMapView, IGvGeometryLib, IGvPreferences, ITavraApplication> {
public:
    // What ReadStream answers: S_OK copies Image into the stream; a failure code sets the last
    // error to LastErrorSource / LastErrorText first, as a host does.
    HRESULT ReadResult = S_FALSE;
    std::vector<std::uint8_t> Image;
    std::string LastErrorSource = "Проект";
    std::string LastErrorText = "Нет доступа к потоку";
    // QueryInterface refuses this interface.
    GUID Missing = GUID_NULL;
    ComPtr<ITavraDb> Db;  // ActiveDb; none: no database is open

    std::vector<Report> Reports;
    std::vector<std::string> StreamNamesRead;  // as cp1251 bytes
    int ActiveDbCalls = 0;

    // Serves this search data image.
    void Serve(std::vector<std::uint8_t> image);
    std::uint32_t RefCount();

    HRESULT QueryInterface(const GUID& id, void** object) override;

    HRESULT GetMainWindow(WindowHandle& window) override;
    HRESULT GetApplicationWindow(WindowHandle& window) override;

    HRESULT ReportError(const TGvShortName& source, const TGvShortName& text) override;
    HRESULT GetLastError(TGvShortName& source, TGvShortName& text) override;

    HRESULT ReadStream(const TGvShortName& name, IStream* dest) override;
    HRESULT WriteStream(const TGvShortName& name, IStream* source) override;
    HRESULT GetLayerTables(const TGvId& layerId, IGvIDsList** tableIds) override;
    HRESULT GetTableInfo(const TGvId& tableId, TGvTableInfo& info) override;
    HRESULT GetMapInfo(const TGvId& mapId, TGvMapInfo& info) override;
    HRESULT GetMapLayers(const TGvId& mapId, IGvIDsList** layerIds) override;
    HRESULT GetLayerInfo(const TGvId& layerId, TGvLayerInfo& info) override;
    HRESULT GetMaps(IGvIDsList** mapIds) override;

    ComPtr<ITavraMainWindow> MainWindow() override { return nullptr; }
    ComPtr<ITavraSelection> Selection() override { return nullptr; }
    ComPtr<ITavraDb> ActiveDb() override;
    ComPtr<ITavraMap> ActiveMap() override { return nullptr; }
    ComPtr<ITavraSettings> Settings() override { return nullptr; }
};

// Notification parameters; GetItem fails for an index it does not have.
class TestParams final : public ComObject<IGvParamsList> {
public:
    explicit TestParams(std::vector<std::string> items) : items_(std::move(items)) {}
    std::vector<int> Asked;

    HRESULT GetCount(std::int32_t& count) override;
    HRESULT GetItem(std::int32_t index, TGvShortName& item) override;

private:
    std::vector<std::string> items_;
};

// A stream whose writes all fail.
class FailingStream final : public ComObject<IStream> {
public:
    HRESULT Read(void*, std::uint32_t, std::uint32_t*) override { return E_FAIL; }
    HRESULT Write(const void*, std::uint32_t, std::uint32_t* written) override;
    HRESULT Seek(std::int64_t, std::uint32_t, std::uint64_t*) override { return E_FAIL; }
    HRESULT SetSize(std::uint64_t) override { return E_FAIL; }
};

}  // namespace ts::test
