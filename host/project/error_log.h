#pragma once
// The host's error log: errors that an add-on reports are handed to a sink the host installs
// (the command line prints them, the window shows them) and kept for tests; the last failure
// of a framework call is kept for GetLastError.

#include <functional>
#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"

namespace tavra {

struct TReportedError {
    std::string Source;  // UTF-8
    std::string Text;
};

using TErrorSink = std::function<void(const TReportedError& error)>;

class TErrorLog final : public ts::ComObject<ts::IGvErrorLog> {
public:
    TErrorLog() = default;

    ts::HRESULT ReportError(const ts::TGvShortName& source, const ts::TGvShortName& text) override;
    // Empty texts when no call has failed yet.
    ts::HRESULT GetLastError(ts::TGvShortName& source, ts::TGvShortName& text) override;

    void SetSink(TErrorSink sink) { sink_ = std::move(sink); }
    // Called by the host wherever a framework call fails.
    void RecordFailure(const std::string& source, const std::string& text);
    // The host's own report, kept and shown as an add-on's is, at its full length.
    void ReportHostError(const std::string& source, const std::string& text);

    const std::vector<TReportedError>& Reported() const { return reported_; }
    const TReportedError& LastFailure() const { return lastFailure_; }

private:
    TErrorSink sink_;
    std::vector<TReportedError> reported_;
    TReportedError lastFailure_;
};

}  // namespace tavra
