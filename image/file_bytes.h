// Whole-file reads for the picture readers, which take one read of their data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessivane {

// The bytes of a regular file, or nothing when it cannot be opened or read or is larger than
// `maxBytes`.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path,
                                                       std::uint64_t maxBytes = 2ull << 30);

}  // namespace tessivane
