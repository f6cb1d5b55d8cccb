#pragma once
// One map object as it was when it was asked for.

#include "host/project/project_records.h"

namespace tavra {

class TTavraMapObject final : public ts::ComObject<ts::ITavraMapObject> {
public:
    explicit TTavraMapObject(TMapObjectRecord record) : record_(std::move(record)) {}

    std::string ID() override { return record_.Id; }
    ts::TavraRect Bounds() override { return record_.Bounds; }

private:
    TMapObjectRecord record_;
};

}  // namespace tavra
