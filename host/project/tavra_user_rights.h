#pragma once
// The current user's rights in the open project.

#include "host/project/host_session.h"

namespace tavra {

class TTavraUserRights final : public ts::ComObject<ts::ITavraUserRights> {
public:
    TTavraUserRights(ts::ComPtr<THostSession> session, std::uint64_t generation)
        : session_(std::move(session)), generation_(generation) {}

    bool HasRight(int right) override;

private:
    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
};

}  // namespace tavra
