#include "cli/text_file.h"

#include <cerrno>

#include "base/file_read.h"

namespace tessivane::cli {

TextFile readTextFile(const std::string& path, std::uint64_t maxBytes, const std::string& limit) {
    FileBytes file = readBounded(path, maxBytes);
    if (file) return {std::string(file.bytes.begin(), file.bytes.end()), {}};
    const std::string why = file.error == ENOENT || file.error == ENOTDIR  ? "no such file"
                            : file.error == EISDIR || file.error == ENODEV ? "not a regular file"
                            : file.error == EFBIG ? "larger than it may be (" + limit + ")"
                                                  : file.message;
    return {std::nullopt, why};
}

}  // namespace tessivane::cli
