#pragma once
// A fixed list of texts handed to an add-on as short strings: the IDs of maps, layers and
// semantic tables (IGvIDsList) or the parameters of a notification (IGvParamsList).

#include <string>
#include <vector>

#include "addon/interfaces/gv_framework.h"
#include "host/project/error_log.h"

namespace tavra {

template <class Interface>
class TTextList final : public ts::ComObject<Interface> {
public:
    // Items are UTF-8. source and noun name the list in a failure recorded in log.
    TTextList(std::vector<std::string> items, ts::ComPtr<TErrorLog> log, const char* source,
              const char* noun)
        : items_(std::move(items)), log_(std::move(log)), source_(source), noun_(noun) {}

    ts::HRESULT GetCount(std::int32_t& count) override {
        count = static_cast<std::int32_t>(items_.size());
        return ts::S_OK;
    }

    ts::HRESULT GetItem(std::int32_t index, ts::TGvShortName& item) override {
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
            log_->RecordFailure(source_, "Index " + std::to_string(index) + " is out of range (" +
                                             std::to_string(items_.size()) + " " + noun_ + ")");
            return ts::E_INVALIDARG;
        }
        item.Assign(items_[static_cast<std::size_t>(index)]);
        return ts::S_OK;
    }

private:
    std::vector<std::string> items_;
    ts::ComPtr<TErrorLog> log_;
    const char* source_;
    const char* noun_;
};

inline ts::ComPtr<ts::IGvIDsList> MakeIdsList(std::vector<std::string> ids,
                                              ts::ComPtr<TErrorLog> log) {
    return ts::MakeCom<TTextList<ts::IGvIDsList>>(std::move(ids), std::move(log),
                                                  "IGvIDsList.GetItem", "IDs");
}

inline ts::ComPtr<ts::IGvParamsList> MakeParamsList(std::vector<std::string> items,
                                                    ts::ComPtr<TErrorLog> log) {
    return ts::MakeCom<TTextList<ts::IGvParamsList>>(std::move(items), std::move(log),
                                                     "IGvParamsList.GetItem", "parameters");
}

}  // namespace tavra
