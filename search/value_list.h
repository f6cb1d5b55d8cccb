#pragma once
// The values entered for one template field, in entry order.

#include <memory>
#include <string>
#include <vector>

namespace ts {

class TValueList {
public:
    TValueList() = default;
    explicit TValueList(std::string value) { Values.push_back(std::move(value)); }

    std::vector<std::string> Values;
};

// One value list per template item, in the template's order.
using TValueLists = std::vector<std::unique_ptr<TValueList>>;

}  // namespace ts
