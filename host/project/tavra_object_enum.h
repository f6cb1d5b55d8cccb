#pragma once
// The objects of one layer, read as the enumerator moves.

#include "host/project/host_session.h"
#include "host/project/db_statement.h"

namespace tavra {

class TTavraObjectEnum final : public ts::ComObject<ts::ITavraObjectEnum> {
public:
    TTavraObjectEnum(ts::ComPtr<THostSession> session, std::uint64_t generation,
                     TDbStatement statement)
        : session_(std::move(session)), generation_(generation), statement_(std::move(statement)) {}

    bool Eof() override;
    // Raises EError past the last object.
    std::string ID() override;
    void Next() override;

private:
    void Start();

    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    TDbStatement statement_;
    bool started_ = false;
    bool eof_ = false;
};

}  // namespace tavra
