#pragma once
// The current user's settings store. The flags are not used by this host.

#include "host/project/host_session.h"

namespace tavra {

class TTavraSettings final : public ts::ComObject<ts::ITavraSettings> {
public:
    explicit TTavraSettings(ts::ComPtr<THostSession> session) : session_(std::move(session)) {}

    std::string ReadString(int scope, int flags, const std::string& key) override;
    void WriteString(int scope, int flags, const std::string& key,
                     const std::string& text) override;

private:
    ts::ComPtr<THostSession> session_;
};

}  // namespace tavra
