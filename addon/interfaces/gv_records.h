#pragma once
// Records exchanged with the host through the framework interfaces. Their byte layouts are fixed
// by the host; the static_asserts below freeze them.

#include <cstddef>
#include <cstdint>

#include "platform/guid.h"
#include "platform/short_string.h"

namespace ts {

#pragma pack(push, 1)

// What the add-on tells the host about itself.
struct TGvAddOnInfo {
    GUID ClassId;
    ShortString<31> Name;
    ShortString<63> Description;
    std::int32_t Flags = 0;
    std::int32_t FrameworkVersion = 0;
};

// One command (macro) as the host places it in its menus and toolbars.
struct TGvMacroAttrs {
    std::int32_t Id = 0;
    ShortString<31> Name;
    ShortString<63> Caption;
    ShortString<63> MenuPath;
    std::uint32_t ShortCut = 0;
    ShortString<31> ToolbarName;
    ShortString<31> GroupName;
    std::int32_t BitmapId = 0;
};

// Description of a semantic table ID of a layer.
struct TGvTableInfo {
    std::int32_t Flags = 0;
    ShortString<63> Caption;
    ShortString<63> TableName;
};

struct TGvMapInfo {
    ShortString<15> Id;
    ShortString<63> Caption;
};

struct TGvLayerInfo {
    ShortString<15> MapId;
    ShortString<63> Caption;
};

#pragma pack(pop)

static_assert(sizeof(TGvAddOnInfo) == 120);
static_assert(offsetof(TGvAddOnInfo, Name) == 16);
static_assert(offsetof(TGvAddOnInfo, Description) == 48);
static_assert(offsetof(TGvAddOnInfo, Flags) == 112);
static_assert(offsetof(TGvAddOnInfo, FrameworkVersion) == 116);

static_assert(sizeof(TGvMacroAttrs) == 236);
static_assert(offsetof(TGvMacroAttrs, Name) == 4);
static_assert(offsetof(TGvMacroAttrs, Caption) == 36);
static_assert(offsetof(TGvMacroAttrs, MenuPath) == 100);
static_assert(offsetof(TGvMacroAttrs, ShortCut) == 164);
static_assert(offsetof(TGvMacroAttrs, ToolbarName) == 168);
static_assert(offsetof(TGvMacroAttrs, GroupName) == 200);
static_assert(offsetof(TGvMacroAttrs, BitmapId) == 232);

static_assert(sizeof(TGvTableInfo) == 132);
static_assert(offsetof(TGvTableInfo, Caption) == 4);
static_assert(offsetof(TGvTableInfo, TableName) == 68);

static_assert(sizeof(TGvMapInfo) == 80);
static_assert(offsetof(TGvMapInfo, Caption) == 16);
static_assert(sizeof(TGvLayerInfo) == 80);
static_assert(offsetof(TGvLayerInfo, Caption) == 16);

}  // namespace ts
