#pragma once
// Rows of the host tables as the project database hands them out (text is UTF-8).

#include <string>
#include <vector>

#include "addon/interfaces/tavra_automation.h"

namespace tavra {

struct TMapRecord {
    std::string Id;
    std::string Caption;
};

struct TLayerRecord {
    std::string Id;
    std::string MapId;
    std::string Caption;
};

struct TSemTableRecord {
    std::string Id;
    std::string LayerId;
    int Kind = 0;
    std::string TableName;
    std::string Caption;
    int Flags = 0;
};

struct TMapObjectRecord {
    std::string Id;
    std::string LayerId;
    ts::TavraRect Bounds;
    std::string Shape;  // empty: drawn as its bounding box
};

// A user of the project with the codes of the rights it holds, in ascending order.
struct TUserRecord {
    std::string Name;
    std::string FullName;  // empty when none is recorded
    bool Listed = true;    // false: has rights but no row in tavra_users
    std::vector<int> Rights;
};

}  // namespace tavra
