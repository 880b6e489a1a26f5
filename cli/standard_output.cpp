/*
 * Lets a run that writes its font through file-system calls send it to standard output: the bytes
 * gather in memory and go out together at the end. Calls that name kOutputPath, kTemporaryPath or
 * handle_ are answered here, and the rest go to PosixFileSystem. The order is createTemporary,
 * then write and writeAt, reading back through openFile, and finally replace to send or remove to
 * discard.
 */
#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tessivane::cli {
namespace {

// What the run reads back of the font it made, from memory.
class HeldBytes final : public FileSource {
  public:
    explicit HeldBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    ReadPiece readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const override {
        // Tested first, so the subtraction below cannot wrap; nothing read and no error means the
        // end.
        if (offset >= bytes_.size()) return {};
        const std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
        std::memcpy(into, bytes_.data() + offset, n);
        return {n, 0};
    }

  private:
    const std::vector<std::uint8_t>& bytes_;
};

}  // namespace

// Holding a real descriptor reserves its number, so no file opened meanwhile can get a handle
// equal to handle_.
StandardOutputFileSystem::StandardOutputFileSystem(Console& console)
    : console_(console), handle_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}

StandardOutputFileSystem::~StandardOutputFileSystem() {
    if (handle_ >= 0) ::close(handle_);
}

WriteTarget StandardOutputFileSystem::findOutput(const std::string& path) {
    if (path != kOutputPath) return PosixFileSystem::findOutput(path);
    WriteTarget target;
    target.path = path;
    return target;
}

std::optional<FileId> StandardOutputFileSystem::identify(const std::string& path) {
    // Neither path names a file on disk, so there is no identity to compare.
    if (path == kOutputPath || path == kTemporaryPath) return std::nullopt;
    return PosixFileSystem::identify(path);
}

OpenedFile StandardOutputFileSystem::openFile(const std::string& path) {
    if (path != kTemporaryPath) return PosixFileSystem::openFile(path);
    return {std::make_unique<HeldBytes>(bytes_), 0};
}

void StandardOutputFileSystem::removeStaleTemporaries(const std::string& path) {
    if (path != kOutputPath) PosixFileSystem::removeStaleTemporaries(path);
}

TemporaryFile StandardOutputFileSystem::createTemporary(const std::string& besidePath) {
    if (besidePath != kOutputPath) return PosixFileSystem::createTemporary(besidePath);
    if (handle_ < 0) return {-1, {}, EMFILE};
    bytes_.clear();
    return {handle_, kTemporaryPath, 0};
}

WriteResult StandardOutputFileSystem::write(int handle, const std::uint8_t* data,
                                            std::size_t size) {
    if (handle != handle_) return PosixFileSystem::write(handle, data, size);
    try {
        bytes_.insert(bytes_.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a write error, like a full disk.
        return {0, ENOMEM};
    }
    return {size, 0};
}

int StandardOutputFileSystem::writeAt(int handle, std::uint64_t offset, const std::uint8_t* data,
                                      std::size_t size) {
    if (handle != handle_) return PosixFileSystem::writeAt(handle, offset, data, size);
    // Only bytes already written can be changed. Subtracting avoids overflow in offset + size:
    // with 100 bytes held, 10 at offset 90 fit and 11 do not.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return EINVAL;
    std::memcpy(bytes_.data() + offset, data, size);
    return 0;
}

int StandardOutputFileSystem::sync(int handle) {
    return handle == handle_ ? 0 : PosixFileSystem::sync(handle);
}

int StandardOutputFileSystem::close(int handle) {
    // The descriptor stays open until the destructor, so createTemporary can hand it out again.
    return handle == handle_ ? 0 : PosixFileSystem::close(handle);
}

int StandardOutputFileSystem::replace(const std::string& from, const std::string& to) {
    if (from != kTemporaryPath) return PosixFileSystem::replace(from, to);
    // The one place where the font leaves memory. The bytes are dropped even if this fails.
    const int error = console_.writeDataError(bytes_);
    bytes_ = {};
    return error;
}

int StandardOutputFileSystem::remove(const std::string& path) {
    if (path != kTemporaryPath) return PosixFileSystem::remove(path);
    bytes_ = {};
    return 0;
}

}  // namespace tessivane::cli
