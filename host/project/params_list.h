#pragma once
// The parameters of a notification that the host sends to an add-on.

#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"
#include "host/project/error_log.h"

namespace tavra {

class TParamsList final : public ts::ComObject<ts::IGvParamsList> {
public:
    // Items are UTF-8; failures are recorded in log.
    TParamsList(std::vector<std::string> items, ts::ComPtr<TErrorLog> log)
        : items_(std::move(items)), log_(std::move(log)) {}

    ts::HRESULT GetCount(std::int32_t& count) override;
    ts::HRESULT GetItem(std::int32_t index, ts::TGvShortName& item) override;

private:
    std::vector<std::string> items_;
    ts::ComPtr<TErrorLog> log_;
};

}  // namespace tavra
