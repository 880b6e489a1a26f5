#include "cli/file_output.h"

#include "base/file_system.h"
#include "base/file_write.h"
#include "base/system_message.h"

namespace tessivane::cli {

std::string writeWholeFile(FileSystem& fs, const std::string& path,
                           std::span<const std::uint8_t> bytes) {
    const TemporaryFile temporary = fs.createTemporary(path);
    if (temporary.error != 0) return "cannot be created: " + systemMessage(temporary.error);
    int error = writeAll(bytes, [&](const std::uint8_t* data, std::size_t size) {
        return fs.write(temporary.handle, data, size);
    });
    if (error == 0) error = fs.sync(temporary.handle);
    const int closed = fs.close(temporary.handle);
    if (error == 0) error = closed;
    if (error == 0) error = fs.replace(temporary.path, path);
    if (error != 0) {
        fs.remove(temporary.path);
        return "cannot be written: " + systemMessage(error);
    }
    return {};
}

}  // namespace tessivane::cli
