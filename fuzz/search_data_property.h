#pragma once
// What must hold for any bytes fed to the search data loader: no crash; a damaged image leaves
// both lists empty; a readable one re-saves to an image that reads back and saves identically.
// Returns an empty text when it holds, else what went wrong.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ts::fuzz {

std::string CheckSearchDataLoader(const std::uint8_t* data, std::size_t size);

}  // namespace ts::fuzz
