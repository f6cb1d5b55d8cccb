// Replays the fuzzer's seed files and a deterministic stream of mutated images through the
// loader property, so the property is exercised on every build, not only by the fuzzer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "demo/sample_search_data.h"
#include "fuzz/search_data_property.h"
#include "tests/support/bytes.h"

namespace ts {
namespace {

// Each seed file is read whole and passed to the loader property. An empty string means the
// property held; any other text is the failure, reported with the file's path.
TEST(LoaderProperty, HoldsForEverySeedFile) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TS_FUZZ_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(fuzz::CheckSearchDataLoader(bytes.data(), bytes.size()), "") << entry.path();
        ++files;
    }
    // Keeps a missing or empty seed directory from letting the test pass without checking
    // anything.
    EXPECT_GT(files, 0);
}

TEST(LoaderProperty, HoldsForMutatedImages) {
    TTemplateSearchData data;
    demo::FillSampleSearchData(data);
    const auto image = test::ImageOf(data);
    // The fixed seed makes every run produce the same 3000 mutated images, so a reported round can
    // be reproduced.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 3000; ++round) {
        auto bytes = image;
        // Each round starts from a fresh copy of the sample image and makes one to four edits:
        // overwrite a byte, flip one bit, delete a byte, or insert a random byte. The
        // !bytes.empty() check stops before rng() % bytes.size() could divide by zero after
        // deletions.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
                case 0: bytes[at] = static_cast<std::uint8_t>(rng()); break;
                case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
                case 2: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
                case 3: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng())); break;
            }
        }
        // ASSERT ends the test at the first failing round, so the output names a single round to
        // replay.
        ASSERT_EQ(fuzz::CheckSearchDataLoader(bytes.data(), bytes.size()), "") << "round " << round;
    }
}

}  // namespace
}  // namespace ts
