#pragma once
// Turns a failing result of a host call into an error whose text is the host's own: the text and
// source of the host's last error, as its error log tells them.

#include "platform/hresult.h"

namespace ts {

// Returns code when it is a success; otherwise raises EHResultError.
HRESULT CheckHostResult(HRESULT code);

}  // namespace ts
