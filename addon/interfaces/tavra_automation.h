#pragma once
// The host's automation model, entered by querying IGvAddOnManager for ITavraApplication.
// Module and host are built by one toolchain, so these interfaces pass std::string (UTF-8) and
// vectors; a failing call throws ts::EError with the host's text. Each is as wide as the
// add-on needs.

#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"
#include "platform/variant.h"

namespace ts {

// Bounding box of a map object in the host's coordinate order.
struct TavraRect {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TavraFieldDef {
    std::string Name;
    int DataType = 0;  // the host's type code
};

#define TS_AUTOMATION_INTERFACE(Name, Guid)  \
    static constexpr GUID iid = MakeGuid(Guid); \
                                                \
protected:                                      \
    ~Name() = default;                          \
                                                \
public:

struct ITavraMapView : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraMapView, "{0E6B2C84-7D31-4A59-9F1E-3B8C5D2A7F60}")
    virtual void ShowRect(double x1, double y1, double x2, double y2, int mode) = 0;
};

struct ITavraMapWindow : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraMapWindow, "{A3D57F19-2E84-4C6B-8A0D-5F1E9B3C7D42}")
    virtual ComPtr<ITavraMapView> View() = 0;
};

struct ITavraMainWindow : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraMainWindow, "{C8F1E3A5-9B26-4D70-B4E3-7A0C2F6D8E15}")
    virtual WindowHandle Handle() = 0;
    // None when no map window is open.
    virtual ComPtr<ITavraMapWindow> ActiveMapWindow() = 0;
};

struct ITavraSelection : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraSelection, "{1F7A9D3C-6E58-4B20-9C4F-8D2E0A5B3C71}")
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;
    virtual void Add(const std::string& objectId, int mode) = 0;
    virtual void Select(const std::string& objectId, int mode) = 0;
};

struct ITavraSettings : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraSettings, "{6D4C8B2E-0A97-4F35-A1C6-9E3B7D5F2A08}")
    // A key that was never written reads as empty text.
    virtual std::string ReadString(int scope, int flags, const std::string& key) = 0;
    virtual void WriteString(int scope, int flags, const std::string& key,
                             const std::string& text) = 0;
};

struct ITavraMap;

struct ITavraLayer : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraLayer, "{B2E96A4F-3C15-4D8B-9E70-1A6F4C8D2B93}")
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual ComPtr<ITavraMap> Map() = 0;
};

struct ITavraMap : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraMap, "{F5A18C3D-7B49-4E26-8D0F-2C9E6B1A4D57}")
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    // None when the map has no layer with this ID.
    virtual ComPtr<ITavraLayer> LayerById(const std::string& layerId) = 0;
};

// A row cursor of a query. Positions count from 0 in the query's field list.
struct ITavraCursor : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraCursor, "{3E8D1B6A-5F27-4C94-A3E0-7B2D9F4C1E86}")
    virtual bool Eof() = 0;
    virtual void Next() = 0;
    virtual int FieldCount() = 0;
    // Throws when the cursor has no such column.
    virtual int FieldIndex(const std::string& name) = 0;
    virtual TVariant Value(int position) = 0;
    virtual std::string Text(int position) = 0;
};

struct ITavraTable : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraTable, "{D7B35E2C-8A61-4F09-B5D4-0E3A7C9F1B62}")
    virtual std::string Name() = 0;
    virtual std::vector<TavraFieldDef> Fields() = 0;
    // SELECT fieldList FROM the table aliased t WHERE condition (no WHERE when it is empty).
    virtual ComPtr<ITavraCursor> Select(const std::string& fieldList, const std::string& condition,
                                        const std::vector<TVariant>& params) = 0;
};

struct ITavraTables : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraTables, "{8A2F6D4B-1E93-4C57-9B0A-6D3F8E2C5A19}")
    virtual int Count() = 0;
    virtual ComPtr<ITavraTable> ItemAt(int index) = 0;
    virtual bool Exists(const std::string& name) = 0;
    virtual ComPtr<ITavraTable> Item(const std::string& name) = 0;
};

struct ITavraSemTable : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraSemTable, "{4C9E2A7F-6B18-4D35-8F0E-2A7D5B9C3E14}")
    virtual std::string ID() = 0;
    virtual int Kind() = 0;
    virtual ComPtr<ITavraTable> Table() = 0;
};

struct ITavraMapObject : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraMapObject, "{E9F2B5C1-4D76-4A38-9E1B-5C0A8D3F7B26}")
    virtual std::string ID() = 0;
    virtual TavraRect Bounds() = 0;
};

struct ITavraObjectEnum : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraObjectEnum, "{2B6D9F3E-8C41-4E07-A5B2-9F1C6E3D8A50}")
    virtual bool Eof() = 0;
    virtual std::string ID() = 0;
    virtual void Next() = 0;
};

struct ITavraMapObjects : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraMapObjects, "{7E1C4A9D-3F62-4B85-8D0E-1B5F9C2A6E37}")
    virtual bool Exists(const std::string& objectId) = 0;
    virtual ComPtr<ITavraMapObject> Item(const std::string& objectId) = 0;
    virtual ComPtr<ITavraObjectEnum> LayerObjects(const std::string& layerId) = 0;
};

struct ITavraUserRights : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraUserRights, "{5A3F8E1B-9D24-4C67-B0A3-8E6D2F1C9B45}")
    static constexpr int kDatabaseAdministrator = 2;
    virtual bool HasRight(int right) = 0;
};

struct ITavraDb : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraDb, "{C1D84B6E-2A59-4F13-9C7D-4E0B8A3F6D92}")
    virtual ComPtr<ITavraUserRights> UserRights() = 0;
    virtual bool SemTableExists(const std::string& tableId) = 0;
    virtual ComPtr<ITavraSemTable> SemTable(const std::string& tableId) = 0;
    virtual bool LayerExists(const std::string& layerId) = 0;
    virtual ComPtr<ITavraLayer> Layer(const std::string& layerId) = 0;
    virtual ComPtr<ITavraTables> Tables() = 0;
    // The database's second list of table names.
    virtual std::vector<std::string> TableList() = 0;
    virtual ComPtr<ITavraMapObjects> MapObjects() = 0;
};

struct ITavraApplication : IUnknown {
    TS_AUTOMATION_INTERFACE(ITavraApplication, "{9D6A3F2B-5E81-4C04-A7B9-3F2E1D8C6A50}")
    virtual ComPtr<ITavraMainWindow> MainWindow() = 0;
    virtual ComPtr<ITavraSelection> Selection() = 0;
    // None when no database is open.
    virtual ComPtr<ITavraDb> ActiveDb() = 0;
    // None when no map is open.
    virtual ComPtr<ITavraMap> ActiveMap() = 0;
    virtual ComPtr<ITavraSettings> Settings() = 0;
};

#undef TS_AUTOMATION_INTERFACE

}  // namespace ts
