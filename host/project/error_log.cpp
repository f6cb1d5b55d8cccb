#include "host/project/error_log.h"

namespace tavra {

ts::HRESULT TErrorLog::ReportError(const ts::TGvShortName& source, const ts::TGvShortName& text) {
    ReportHostError(source.Str(), text.Str());
    return ts::S_OK;
}

void TErrorLog::ReportHostError(const std::string& source, const std::string& text) {
    try {
        reported_.push_back({source, text});
        if (sink_) sink_(reported_.back());
    } catch (...) {
        // A sink that fails must not turn the report into a second error.
    }
}

ts::HRESULT TErrorLog::GetLastError(ts::TGvShortName& source, ts::TGvShortName& text) {
    source.Assign(lastFailure_.Source);
    text.Assign(lastFailure_.Text);
    return ts::S_OK;
}

void TErrorLog::RecordFailure(const std::string& source, const std::string& text) {
    lastFailure_ = {source, text};
}

}  // namespace tavra
