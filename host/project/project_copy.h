#pragma once
// Copies a whole project between backends: file to server, server to file, file to file.

#include <cstdint>
#include <functional>
#include <string>

namespace tavra {

struct TCopySummary {
    int Tables = 0;         // host, semantic and lookup tables written
    std::int64_t Rows = 0;  // rows copied, all tables together
};

// Called now and then while rows are copied: how many are done and how many there are.
using TCopyProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Writes the project at from to to, replacing what is there (ReplaceProject: a failure leaves
// the old target). The host tables and every semantic and lookup table the project registers
// are copied; a table keeps its columns' declared types, made a server's on a server.
TCopySummary CopyProject(const std::string& from, const std::string& to,
                         const TCopyProgress& progress = {});

}  // namespace tavra
