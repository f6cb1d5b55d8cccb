#pragma once
// A database table: its columns and queries on it.

#include "host/project/host_session.h"

namespace tavra {

class TTavraTable final : public ts::ComObject<ts::ITavraTable> {
public:
    TTavraTable(ts::ComPtr<THostSession> session, std::uint64_t generation, std::string name)
        : session_(std::move(session)), generation_(generation), name_(std::move(name)) {}

    std::string Name() override { return name_; }
    // Raises EError when the table is missing.
    std::vector<ts::TavraFieldDef> Fields() override;
    // SELECT fieldList FROM "name" t [WHERE condition]: one read-only statement, run lazily.
    ts::ComPtr<ts::ITavraCursor> Select(const std::string& fieldList, const std::string& condition,
                                        const std::vector<ts::TVariant>& params) override;

private:
    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    std::string name_;
};

}  // namespace tavra
