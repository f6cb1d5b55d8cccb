/*
 * Implements the macro list the host reads. Each interface call runs through Guarded, so no
 * exception crosses to the host: errors are reported under the list's source name and answered
 * with E_FAIL.
 */
#include "addon/gv_macro_attrs_list_imp.h"

#include <string>

#include "addon/gv_module.h"
#include "platform/errors.h"

namespace ts {
namespace {

template <class Op>
HRESULT Guarded(Op&& op) noexcept {
    try {
        op();
        return S_OK;
    } catch (const std::exception& e) {
        GvModule().ReportError(kMacroListSource, e.what());
    } catch (...) {
        GvModule().ReportError(kMacroListSource, "Неизвестная ошибка");
    }
    return E_FAIL;
}

[[noreturn]] void IndexError(std::int32_t index) {
    throw EError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

HRESULT IGvMacroAttrsListImp::GetItem(std::int32_t index, TGvMacroAttrs& attrs) {
    return Guarded([&] {
        // The negative check comes first, so the cast to size_t never turns a negative index into
        // a huge one.
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) IndexError(index);
        attrs = items_[static_cast<std::size_t>(index)];
    });
}

HRESULT IGvMacroAttrsListImp::GetCount(std::int32_t& count) {
    return Guarded([&] { count = static_cast<std::int32_t>(items_.size()); });
}

HRESULT IGvMacroAttrsListImp::Clear() {
    return Guarded([&] { items_.clear(); });
}

HRESULT IGvMacroAttrsListImp::Insert(std::int32_t index, const TGvMacroAttrs& attrs) {
    return Guarded([&] {
        if (index < 0) {
            items_.push_back(attrs);
            return;
        }
        // An index equal to the count appends; one past it raises. With 3 items, 3 inserts at the
        // end and 4 fails.
        if (static_cast<std::size_t>(index) > items_.size()) IndexError(index);
        items_.insert(items_.begin() + index, attrs);
    });
}

}  // namespace ts
