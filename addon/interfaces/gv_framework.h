#pragma once
// The host framework's interfaces: the add-on interface that the module implements and the
// host's interfaces that it calls. Only result codes, plain records and short strings cross them.

#include <cstdint>

#include "addon/interfaces/gv_records.h"
#include "platform/com.h"
#include "platform/istream.h"

namespace ts {

// A native window of the host. In the reference host it is the QWidget* of the window; the
// module only hands it back to the window system as an owner.
using WindowHandle = void*;

using TGvShortName = ShortString<255>;
using TGvId = ShortString<15>;

struct IGvErrorLog : IUnknown {
    static constexpr GUID iid = MakeGuid("{6B1D2F40-8E35-4C7A-9D21-0F4E8A3B5C61}");
    // Shows the error to the user.
    virtual HRESULT ReportError(const TGvShortName& source, const TGvShortName& text) = 0;
    // The source and text of the last failure of a host call.
    virtual HRESULT GetLastError(TGvShortName& source, TGvShortName& text) = 0;

protected:
    ~IGvErrorLog() = default;
};

struct IGvParamsList : IUnknown {
    static constexpr GUID iid = MakeGuid("{2C8E4A71-3F09-4B5D-8E16-7A2D9C0B4F38}");
    virtual HRESULT GetCount(std::int32_t& count) = 0;
    virtual HRESULT GetItem(std::int32_t index, TGvShortName& item) = 0;

protected:
    ~IGvParamsList() = default;
};

struct IGvIDsList : IUnknown {
    static constexpr GUID iid = MakeGuid("{8F3A6C12-47D5-4E09-B1A8-5C6E2D9F0A74}");
    virtual HRESULT GetCount(std::int32_t& count) = 0;
    // Items are IDs; callers keep at most their first 15 bytes.
    virtual HRESULT GetItem(std::int32_t index, TGvShortName& item) = 0;

protected:
    ~IGvIDsList() = default;
};

struct IGvMacroAttrsList : IUnknown {
    static constexpr GUID iid = MakeGuid("{D4E7B2A9-1C63-4F8E-A05B-9E3C7F1D2B86}");
    virtual HRESULT GetItem(std::int32_t index, TGvMacroAttrs& attrs) = 0;
    virtual HRESULT GetCount(std::int32_t& count) = 0;
    virtual HRESULT Clear() = 0;
    // A negative index appends.
    virtual HRESULT Insert(std::int32_t index, const TGvMacroAttrs& attrs) = 0;

protected:
    ~IGvMacroAttrsList() = default;
};

struct IGvAddOnManager : IUnknown {
    static constexpr GUID iid = MakeGuid("{3A9F5E27-C8B1-4D36-9F02-6E7A1B4C8D53}");
    // Owner of the add-on's windows.
    virtual HRESULT GetMainWindow(WindowHandle& window) = 0;
    // Owner of the add-on's message boxes; its title is the add-on's application title.
    virtual HRESULT GetApplicationWindow(WindowHandle& window) = 0;

protected:
    ~IGvAddOnManager() = default;
};

struct IGvGISDatabase : IUnknown {
    static constexpr GUID iid = MakeGuid("{B7C41E85-2A6D-4F93-8E0C-1D5B3F7A9E24}");
    // S_OK: the project stream was copied into dest; S_FALSE: the project has no such stream.
    virtual HRESULT ReadStream(const TGvShortName& name, IStream* dest) = 0;
    // Stores the whole of source (from its start) as the project stream.
    virtual HRESULT WriteStream(const TGvShortName& name, IStream* source) = 0;
    virtual HRESULT GetLayerTables(const TGvId& layerId, IGvIDsList** tableIds) = 0;
    virtual HRESULT GetTableInfo(const TGvId& tableId, TGvTableInfo& info) = 0;
    virtual HRESULT GetMapInfo(const TGvId& mapId, TGvMapInfo& info) = 0;
    virtual HRESULT GetMapLayers(const TGvId& mapId, IGvIDsList** layerIds) = 0;
    virtual HRESULT GetLayerInfo(const TGvId& layerId, TGvLayerInfo& info) = 0;

protected:
    ~IGvGISDatabase() = default;
};

struct IGvMapProject : IUnknown {
    static constexpr GUID iid = MakeGuid("{5D2B8F61-9E47-4A0C-B3D8-2F6A1C9E7B05}");
    virtual HRESULT GetMaps(IGvIDsList** mapIds) = 0;

protected:
    ~IGvMapProject() = default;
};

// Held by the add-on for the host's sake; no operation of theirs is called.
struct IGvMapObjects : IUnknown {
    static constexpr GUID iid = MakeGuid("{E1A63C9B-5F28-4D7E-8B40-3C9D2E6F1A57}");

protected:
    ~IGvMapObjects() = default;
};
struct IGvMapView : IUnknown {
    static constexpr GUID iid = MakeGuid("{7C5E1B3D-A924-4F6B-9E07-8D1F3A2C5B69}");

protected:
    ~IGvMapView() = default;
};
struct IGvGeometryLib : IUnknown {
    static constexpr GUID iid = MakeGuid("{4F8D2A6E-1B73-4C95-A0E8-6B3C9D7F2E41}");

protected:
    ~IGvGeometryLib() = default;
};
struct IGvPreferences : IUnknown {
    static constexpr GUID iid = MakeGuid("{9B3E7D15-6C42-4A8F-B1D9-0E5A4C2F8B73}");

protected:
    ~IGvPreferences() = default;
};

// The add-on as the host drives it.
struct IGvAddOn : IUnknown {
    static constexpr GUID iid = MakeGuid("{9A7C3E21-5D84-4B6F-A0E2-3C1F7B9D4E58}");
    virtual HRESULT GetAddOnInfo(TGvAddOnInfo& info) = 0;
    virtual HRESULT Connect(IGvAddOnManager* host) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT GetMacros(IGvMacroAttrsList** list) = 0;
    virtual HRESULT ExecuteMacro(std::int32_t id, std::int32_t param) = 0;
    virtual HRESULT Notify(std::int32_t code, IGvParamsList* params) = 0;
    // S_OK when a bitmap was written to dest, S_FALSE when there is none.
    virtual HRESULT GetMacroBitmap(IStream* dest, std::int32_t id) = 0;

protected:
    ~IGvAddOn() = default;
};

struct IClassFactory : IUnknown {
    static constexpr GUID iid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
    virtual HRESULT LockServer(std::int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

}  // namespace ts
