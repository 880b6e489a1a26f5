// Writing a whole file the safe way: a new file beside the target, moved over it only when it is
// complete, so a failure never leaves a partial file and an old file of that name survives it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tessivane {
class FileSystem;
}

namespace tessivane::cli {

// Empty on success; otherwise what went wrong, to follow the path: "cannot be created: REASON" or
// "cannot be written: REASON" with the system's reason.
std::string writeWholeFile(FileSystem& fs, const std::string& path,
                           std::span<const std::uint8_t> bytes);

}  // namespace tessivane::cli
