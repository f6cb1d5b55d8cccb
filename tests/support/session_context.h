#pragma once
// The add-on's context over a reference host session, for tests of the dialogs and metadata
// utilities without loading the module: framework calls go straight to the session, and a
// failing one raises the host's text as the add-on would see it.

#include "host/project/host_session.h"
#include "platform/errors.h"
#include "search/addon_context.h"

namespace ts::test {

class TSessionContext final : public TAddOnContext {
public:
    explicit TSessionContext(ComPtr<tavra::THostSession> session) : session_(std::move(session)) {}

    tavra::THostSession& Session() const { return *session_; }

    IGvGISDatabase& GISDatabase() const override { return *session_; }
    IGvMapProject& MapProject() const override { return *session_; }
    HRESULT CheckResult(HRESULT code) const override {
        if (Succeeded(code)) return code;
        TGvShortName source, text;
        session_->GetLastError(source, text);
        throw EHResultError(code, text.Str() + ". [" + source.Str() + "]");
    }
    ComPtr<ITavraApplication> Application() const override {
        return ComPtr<ITavraApplication>(session_.Get());
    }

private:
    ComPtr<tavra::THostSession> session_;
};

}  // namespace ts::test
