#pragma once
// A semantic table of a layer: its ID, kind and the database table behind it.

#include "host/project/host_session.h"

namespace tavra {

class TTavraSemTable final : public ts::ComObject<ts::ITavraSemTable> {
public:
    TTavraSemTable(ts::ComPtr<THostSession> session, std::uint64_t generation,
                   TSemTableRecord record)
        : session_(std::move(session)), generation_(generation), record_(std::move(record)) {}

    std::string ID() override { return record_.Id; }
    int Kind() override { return record_.Kind; }
    ts::ComPtr<ts::ITavraTable> Table() override;

private:
    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    TSemTableRecord record_;
};

}  // namespace tavra
