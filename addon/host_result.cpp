#include "addon/host_result.h"

#include <cstdio>

#include "addon/gv_module.h"
#include "platform/errors.h"

namespace ts {

HRESULT CheckHostResult(HRESULT code) {
    if (Succeeded(code)) return code;
    TGvShortName source, text;
    const auto& log = GvModule().ErrorLog;
    if (log && Succeeded(log->GetLastError(source, text)))
        throw EHResultError(code, text.Str() + ". [" + source.Str() + "]");
    // Without the host's text, the code is all there is to tell.
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    throw EHResultError(code, std::string("Приложение вернуло код ошибки ") + hex);
}

}  // namespace ts
