#pragma once
// Rows of the host tables as the project database hands them out (text is UTF-8).

#include <string>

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

}  // namespace tavra
