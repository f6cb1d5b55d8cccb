#pragma once
// The database's tables and views, host tables included, as they were when it was asked for.

#include "host/project/host_session.h"

namespace tavra {

class TTavraTables final : public ts::ComObject<ts::ITavraTables> {
public:
    TTavraTables(ts::ComPtr<THostSession> session, std::uint64_t generation,
                 std::vector<std::string> names)
        : session_(std::move(session)), generation_(generation), names_(std::move(names)) {}

    int Count() override { return static_cast<int>(names_.size()); }
    // Raises EError for an index out of range.
    ts::ComPtr<ts::ITavraTable> ItemAt(int index) override;
    // Names are matched without regard to letter case (Cyrillic included).
    bool Exists(const std::string& name) override;
    // Raises EError for a missing table.
    ts::ComPtr<ts::ITavraTable> Item(const std::string& name) override;

private:
    // Index in names_, or -1.
    int IndexOf(const std::string& name) const;

    ts::ComPtr<THostSession> session_;
    std::uint64_t generation_;
    std::vector<std::string> names_;
};

}  // namespace tavra
