#pragma once
// Temporary folders and a small project written in code for the host tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavra::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();

    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The text of the EError the call raises, or "(no error)".
std::string ErrorOf(const std::function<void()>& call);

// The file's bytes; empty when it does not exist or is no regular file.
std::vector<std::uint8_t> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A village: map VIL "Посёлок" with layers HOUSES "Дома" (tables H_MAIN kind 0 "houses" and
// H_EXTRA kind 2 "Дома_доп", listed in that order although their IDs sort the other way),
// ROADS "Дороги" (R_MAIN) and EMPTY "Пустой слой" (no tables, no objects); map NET "Сети" with
// layer PIPES. Objects H1..H3, R1, P1. User "tester" holds right 2, "guest" right 1.
// "houses" has one column of each declared kind and rows with NULLs; see the .cpp for values.
void WriteVillageProject(const std::string& path);

}  // namespace tavra::test
