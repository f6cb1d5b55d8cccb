/*
 * Answers an add-on's questions about a fixed list of IDs, recording out-of-range requests in the
 * shared error log.
 */
#include "host/project/ids_list.h"

namespace tavra {

ts::HRESULT TIdsList::GetCount(std::int32_t& count) {
    count = static_cast<std::int32_t>(items_.size());
    return ts::S_OK;
}

ts::HRESULT TIdsList::GetItem(std::int32_t index, ts::TGvShortName& item) {
    // Index 3 on a 3-item list fails; the text records the index and the count, so GetLastError
    // can explain E_INVALIDARG.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        log_->RecordFailure("IGvIDsList.GetItem", "Index " + std::to_string(index) +
                                                      " is out of range (" +
                                                      std::to_string(items_.size()) + " IDs)");
        return ts::E_INVALIDARG;
    }
    item.Assign(items_[static_cast<std::size_t>(index)]);
    return ts::S_OK;
}

}  // namespace tavra
