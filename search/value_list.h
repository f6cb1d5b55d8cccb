#pragma once
// The values entered for one template field, in entry order.

#include <memory>
#include <string>
#include <vector>

#include "search/display_texts.h"

namespace ts {

class TValueList {
public:
    TValueList() = default;
    explicit TValueList(std::string value) { Values.push_back(std::move(value)); }

    std::vector<std::string> Values;
};

// The value that a text typed for a field without lookup table stands for: "< пусто >" asks
// for NULL, anything else is searched as typed.
inline std::string TypedValue(const std::string& text) {
    return text == kEmptyText ? std::string(kNullToken) : text;
}

// One value list per template item, in the template's order.
using TValueLists = std::vector<std::unique_ptr<TValueList>>;

}  // namespace ts
