/*
 * Keeps the loaded add-ons of one host session in addOns_ and drives them. Load appends what the
 * loader finds, and Connect and Disconnect go through TAddOnLoader's batch helpers. The macro,
 * bitmap and notification calls reach only add-ons that are connected. Each call into an add-on
 * first records how many errors the session's log holds, so ReportFailedCall adds a host message
 * only when the add-on logged nothing itself. Session events arrive through the TSessionListener
 * overrides and leave as notifications with string items, and teardown runs in a fixed order: stop
 * listening, disconnect, then destroy the add-ons.
 */
#include "host/addons/host_addons.h"

#include <algorithm>
#include <charconv>

#include "host/project/text_list.h"
#include "platform/errors.h"

namespace tavra {
namespace {

// Source name under which the host's own messages go to the error log, beside the add-ons'
// entries.
constexpr char kHostSource[] = "Tavra";

// Shortest decimal that reads back as the same double, e.g. 0.5 gives "0.5"; 32 bytes hold any
// such form, so to_chars does not run out of room here.
std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

THostAddOns::THostAddOns(ts::ComPtr<THostSession> session, ts::TRegistry registry)
    : session_(std::move(session)), loader_(std::move(registry)) {
    // Registered for the object's whole life; the destructor removes it before anything else.
    session_->AddListener(this);
}

THostAddOns::~THostAddOns() {
    // Removed first so that no session event is forwarded to add-ons that are being disconnected.
    session_->RemoveListener(this);
    Disconnect();
    // Objects go before their libraries: each TLoadedAddOn keeps its own library alive.
    addOns_.clear();
}

std::size_t THostAddOns::Load() {
    TAddOnLoader::TLoadResult loaded;
    try {
        // A thrown error means nothing from this call is kept; errors of single add-ons come back
        // in Errors instead, next to those that did load.
        loaded = loader_.LoadActive();
    } catch (const ts::EError& e) {
        Report(e.Message());
        return 0;
    }
    for (const std::string& error : loaded.Errors) Report(error);
    // Appended, not replaced: a second Load adds to the earlier ones, and the returned count
    // covers this call only.
    const std::size_t count = loaded.AddOns.size();
    for (auto& addOn : loaded.AddOns) addOns_.push_back(std::move(addOn));
    return count;
}

void THostAddOns::Connect() {
    // The session itself is handed over as the add-ons' manager.
    for (const std::string& error : TAddOnLoader::ConnectAll(addOns_, session_.Get()))
        Report(error);
}

void THostAddOns::Disconnect() {
    for (const std::string& error : TAddOnLoader::DisconnectAll(addOns_)) Report(error);
}

std::size_t THostAddOns::ConnectedCount() const {
    return static_cast<std::size_t>(std::count_if(
        addOns_.begin(), addOns_.end(), [](const auto& addOn) { return addOn->Connected(); }));
}

std::vector<THostMacro> THostAddOns::Macros() {
    std::vector<THostMacro> macros;
    for (const auto& addOn : addOns_) {
        if (!addOn->Connected()) continue;
        // The log's size before the call; ReportFailedCall compares against it.
        const std::size_t before = session_->ReportedErrors().size();
        ts::ComPtr<ts::IGvMacroAttrsList> list;
        const ts::HRESULT hr = addOn->AddOn().GetMacros(list.Put());
        // A success code without a list counts as a failure with E_POINTER, so the report still
        // names a code.
        if (ts::Failed(hr) || !list) {
            ReportFailedCall(*addOn, "GetMacros", ts::Failed(hr) ? hr : ts::E_POINTER, before);
            continue;
        }
        const std::string owner = AddOnName(*addOn);
        std::int32_t count = 0;
        // A failing GetCount yields no macros from this add-on and no report.
        if (ts::Failed(list->GetCount(count))) count = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            ts::TGvMacroAttrs m;
            const ts::HRESULT item = list->GetItem(i, m);
            // One unreadable item is reported and skipped; the add-on's other macros are still
            // listed.
            if (ts::Failed(item)) {
                ReportFailedCall(*addOn, "IGvMacroAttrsList.GetItem(" + std::to_string(i) + ")",
                                 item, before);
                continue;
            }
            // The raw pointer stays valid while the add-on is in addOns_, since the vector owns it
            // through unique_ptr.
            macros.push_back({addOn.get(), owner, m.Id, m.Name.Str(), m.Caption.Str(),
                              m.MenuPath.Str(), m.ShortCut, m.ToolbarName.Str(), m.GroupName.Str(),
                              m.BitmapId});
        }
    }
    return macros;
}

std::optional<std::vector<std::uint8_t>> THostAddOns::MacroBitmap(const THostMacro& macro) {
    // No bitmap id, no add-on or an unconnected one: nothing to ask, and nothing is reported.
    if (macro.BitmapId == 0 || !macro.AddOn || !macro.AddOn->Connected()) return std::nullopt;
    const std::size_t before = session_->ReportedErrors().size();
    const auto stream = ts::MakeCom<ts::TMemoryIStream>();
    const ts::HRESULT hr = macro.AddOn->AddOn().GetMacroBitmap(stream.Get(), macro.BitmapId);
    const std::string call = "GetMacroBitmap(" + std::to_string(macro.BitmapId) + ")";
    if (ts::Failed(hr)) {
        ReportFailedCall(*macro.AddOn, call, hr, before);
        return std::nullopt;
    }
    // A success code other than S_OK, such as S_FALSE, means the macro has no bitmap; this is not
    // reported.
    if (hr != ts::S_OK) return std::nullopt;
    // A little-endian length, then that many bytes of a BMP file image.
    const std::vector<std::uint8_t>& bytes = stream->Bytes();
    if (bytes.size() < 4) {
        Report(AddOnName(*macro.AddOn) + ": " + call + " wrote no bitmap length");
        return std::nullopt;
    }
    // Bytes 36 01 00 00 give a length of 0x136, i.e. 310.
    const std::uint32_t length =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    // Written as a subtraction, which the size check above keeps from wrapping; 8 bytes announcing
    // 5 are refused, since only 4 follow the length.
    if (length > bytes.size() - 4) {
        Report(AddOnName(*macro.AddOn) + ": " + call + " announced " + std::to_string(length) +
               " bitmap bytes but wrote " + std::to_string(bytes.size() - 4));
        return std::nullopt;
    }
    // Bytes past the announced length are dropped.
    return std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + length);
}

bool THostAddOns::ExecuteMacro(const THostMacro& macro, std::int32_t param) {
    if (!macro.AddOn || !macro.AddOn->Connected()) {
        Report("The add-on of macro \"" + macro.Name + "\" is not connected");
        return false;
    }
    const std::size_t before = session_->ReportedErrors().size();
    const ts::HRESULT hr = macro.AddOn->AddOn().ExecuteMacro(macro.Id, param);
    if (ts::Failed(hr)) {
        ReportFailedCall(*macro.AddOn, "ExecuteMacro(" + std::to_string(macro.Id) + ")", hr,
                         before);
        return false;
    }
    return true;
}

void THostAddOns::Notify(std::int32_t code, const std::vector<std::string>& items) {
    // Built once and shared by every add-on that receives this notification.
    const auto params = MakeParamsList(items, session_->ErrorLog());
    for (const auto& addOn : addOns_) {
        if (!addOn->Connected()) continue;
        // Taken per add-on so that one add-on's log entries do not hide another's failure.
        const std::size_t before = session_->ReportedErrors().size();
        const ts::HRESULT hr = addOn->AddOn().Notify(code, params.Get());
        if (ts::Failed(hr))
            ReportFailedCall(*addOn, "Notify(" + std::to_string(code) + ")", hr, before);
    }
}

void THostAddOns::ProjectClosing() { Notify(kNotifyProjectClosing, {session_->Project().Path()}); }

void THostAddOns::MapObjectDeleted(const TMapObjectRecord& object) {
    std::string mapId;
    std::string mainTable;
    try {
        // The layer and its tables stay; only the object's rows went.
        if (const auto layer = session_->Project().FindLayer(object.LayerId)) mapId = layer->MapId;
        for (const auto& table : session_->Project().LayerTables(object.LayerId)) {
            // The first table of kind 0 is taken as the main one; with none, the item stays empty.
            if (table.Kind == 0) {
                mainTable = table.Id;
                break;
            }
        }
    } catch (const ts::EError& e) {
        // The add-ons still learn which object went.
        Report(e.Message());
    }
    const ts::TavraRect& b = object.Bounds;
    // Indexed by the TObjectDeletedParam values, so the list order follows the enum, not the order
    // of assignment.
    std::vector<std::string> items(5);
    items[kDeletedMapId] = mapId;
    items[kDeletedLayerId] = object.LayerId;
    items[kDeletedMainTable] = mainTable;
    items[kDeletedBounds] =
        Number(b.X1) + " " + Number(b.Y1) + " " + Number(b.X2) + " " + Number(b.Y2);
    items[kDeletedObjectId] = object.Id;
    Notify(kNotifyMapObjectDeleted, items);
}

void THostAddOns::Report(const std::string& text) {
    session_->ErrorLog()->ReportError(ts::TGvShortName::From(kHostSource),
                                      ts::TGvShortName::From(text));
}

void THostAddOns::ReportFailedCall(const TLoadedAddOn& addOn, const std::string& call,
                                   ts::HRESULT code, std::size_t reportsBefore) {
    // Any growth of the log since the call began, from this add-on or otherwise, is taken as the
    // reason already given.
    if (session_->ReportedErrors().size() > reportsBefore) return;
    Report(AddOnName(addOn) + ": " + call + " failed (" + HResultText(code) + ")");
}

// Falls back to the class id when GetAddOnInfo fails or gives an empty name, so every message
// names its add-on.
std::string THostAddOns::AddOnName(const TLoadedAddOn& addOn) const {
    try {
        const std::string name = addOn.Info().Name.Str();
        if (!name.empty()) return name;
    } catch (const ts::EError&) {
        // Named by its class id below.
    }
    return "Add-on " + ts::FormatGuid(addOn.ClassId());
}

}  // namespace tavra
