#pragma once
// The add-ons of one host session: loads the registered add-ons, connects them with the session
// as their add-on manager, hands out their macros and bitmaps, runs macros, and passes the
// session's events on to them as notifications.
//
//   tavra::THostAddOns addOns(session);   // listens to the session from now on
//   addOns.Load();                        // the registry's active add-ons
//   addOns.Connect();                     // after the session has its windows
//   for (const auto& m : addOns.Macros()) ... addOns.ExecuteMacro(m);
//
// Failures go to the session's error log, as the add-ons' own errors do, so that the host shows
// every problem in one place.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/addons/addon_loader.h"
#include "host/project/host_session.h"

namespace tavra {

// Notification codes the host sends.
inline constexpr std::int32_t kNotifyProjectClosing = 2;
inline constexpr std::int32_t kNotifyMapObjectDeleted = 128;

// Items of the parameters list of kNotifyMapObjectDeleted, each a short string of 255 bytes.
enum TObjectDeletedParam : std::int32_t {
    kDeletedMapId = 0,      // map of the object's layer
    kDeletedLayerId = 1,    // the object's layer
    kDeletedMainTable = 2,  // the layer's main semantic table (kind 0); empty when it has none
    kDeletedBounds = 3,     // bounding box "x1 y1 x2 y2", shortest round-trip decimals
    kDeletedObjectId = 4,   // the deleted object
};
// kNotifyProjectClosing has one item: the project file's path.

// A macro as the host keeps it: the add-on's record in UTF-8, with the add-on it belongs to.
struct THostMacro {
    TLoadedAddOn* AddOn = nullptr;  // null in descriptions built without add-ons
    std::string AddOnName;          // the owner's Name
    std::int32_t Id = 0;
    std::string Name;
    std::string Caption;
    std::string MenuPath;
    std::uint32_t ShortCut = 0;
    std::string ToolbarName;
    std::string GroupName;
    std::int32_t BitmapId = 0;
};

class THostAddOns final : private TSessionListener {
public:
    // The registry defaults to the user's (or $TAVRA_REGISTRY).
    explicit THostAddOns(ts::ComPtr<THostSession> session, ts::TRegistry registry = {});
    THostAddOns(const THostAddOns&) = delete;
    THostAddOns& operator=(const THostAddOns&) = delete;
    // Disconnects the add-ons and releases them (modules may unload then).
    ~THostAddOns() override;

    // Loads every active registered add-on. Add-ons that cannot be loaded are reported to the
    // error log and left out; a damaged registry is reported too. Returns how many loaded.
    std::size_t Load();
    // Connects the add-ons that are not connected yet; failures are reported and those add-ons
    // stay unconnected. Install the session's windows before this.
    void Connect();
    // Disconnects every connected add-on, newest first.
    void Disconnect();

    const std::vector<std::unique_ptr<TLoadedAddOn>>& AddOns() const { return addOns_; }
    std::size_t ConnectedCount() const;

    // The macros of every connected add-on, in add-on order, each add-on's in its own order.
    std::vector<THostMacro> Macros();
    // The BMP file image that the add-on gives for the macro's BitmapId; none when it has no
    // bitmap (BitmapId 0 or S_FALSE), when the call fails or when its stream is malformed.
    std::optional<std::vector<std::uint8_t>> MacroBitmap(const THostMacro& macro);
    // ExecuteMacro(macro.Id, param) on the macro's add-on; false when it failed.
    bool ExecuteMacro(const THostMacro& macro, std::int32_t param = 0);
    // Sends the notification to every connected add-on with items as its parameters list.
    void Notify(std::int32_t code, const std::vector<std::string>& items);

private:
    // TSessionListener
    void ProjectClosing() override;
    void MapObjectDeleted(const TMapObjectRecord& object) override;

    // Reports a failure of the host's own.
    void Report(const std::string& text);
    // After a call that answered a failure code: the add-on normally reported why itself; when
    // it did not, the user still learns that the call failed.
    void ReportFailedCall(const TLoadedAddOn& addOn, const std::string& call, ts::HRESULT code,
                          std::size_t reportsBefore);
    std::string AddOnName(const TLoadedAddOn& addOn) const;

    ts::ComPtr<THostSession> session_;
    TAddOnLoader loader_;
    std::vector<std::unique_ptr<TLoadedAddOn>> addOns_;
};

}  // namespace tavra
