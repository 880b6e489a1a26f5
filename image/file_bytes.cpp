/*
 * Opens the file at its end so the position gives its size, checked against the limit before any
 * memory is taken.
 */
#include "image/file_bytes.h"

#include <fstream>
#include <new>

namespace tessivane {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path,
                                                       std::uint64_t maxBytes) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    file.seekg(0);
    // A file that has shrunk since tellg fails here, so a partly filled buffer is not returned.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

}  // namespace tessivane
