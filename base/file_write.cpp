#include "base/file_write.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "base/system_message.h"
#include "base/umask.h"

namespace tessivane {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TemporaryFile createUniqueFile(const std::string& folder, const std::string& prefix,
                               const std::string& suffix) {
    std::string pattern = folder + "/" + prefix + "XXXXXX" + suffix;
    TemporaryFile file;
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    file.handle = fd;
    file.path = std::move(pattern);
    return file;
}

TemporaryFile createTemporaryBeside(const std::string& path) {
    if (path.empty()) return {-1, {}, ENOENT};
    // Hidden, and short enough that the six random letters still fit a file name.
    TemporaryFile file =
        createUniqueFile(folderOf(path), "." + nameOf(path).substr(0, 200) + ".tmp-", "");
    if (file.error != 0) return file;
    if (::fchmod(file.handle, 0666 & ~currentUmask()) != 0) {
        const int error = errno;
        ::close(file.handle);
        ::unlink(file.path.c_str());
        return {-1, {}, error};
    }
    return file;
}

WriteResult writeSome(int handle, const std::uint8_t* data, std::size_t size) {
    for (;;) {
        const ssize_t done = ::write(handle, data, size);
        if (done >= 0) return {static_cast<std::size_t>(done), 0};
        if (errno != EINTR) return {0, errno};
    }
}

int writeAll(std::span<const std::uint8_t> bytes,
             const std::function<WriteResult(const std::uint8_t*, std::size_t)>& write) {
    while (!bytes.empty()) {
        const WriteResult result = write(bytes.data(), bytes.size());
        if (result.error != 0) return result.error;
        if (result.written == 0) return EIO;
        bytes = bytes.subspan(std::min(result.written, bytes.size()));
    }
    return 0;
}

int writeAll(int handle, std::span<const std::uint8_t> bytes) {
    return writeAll(bytes, [handle](const std::uint8_t* data, std::size_t size) {
        return writeSome(handle, data, size);
    });
}

int syncFile(int handle) {
    return ::fsync(handle) == 0 ? 0 : errno;
}

int closeFile(int handle) {
    // After an interrupted close the descriptor is gone on Linux; retrying could close another.
    return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
}

int replaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    // A folder that refuses to be synced changes nothing: the rename itself has happened.
    const int folder = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

AtomicWriteResult writeFileAtomically(const std::string& path,
                                      const std::function<std::string(std::FILE*)>& fill) {
    using Failure = AtomicWriteResult::Failure;
    const TemporaryFile temporary = createTemporaryBeside(path);
    if (temporary.error != 0) return {Failure::create, systemMessage(temporary.error)};
    std::FILE* file = ::fdopen(temporary.handle, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(temporary.handle);
        ::unlink(temporary.path.c_str());
        return {Failure::create, systemMessage(error)};
    }
    std::string reason;
    try {
        reason = fill(file);
    } catch (const std::bad_alloc&) {
        reason = systemMessage(ENOMEM);
    }
    if (reason.empty() && std::fflush(file) != 0) reason = systemMessage(errno);
    if (reason.empty()) {
        if (const int error = syncFile(::fileno(file))) reason = systemMessage(error);
    }
    if (std::fclose(file) != 0 && reason.empty()) reason = systemMessage(errno);
    if (reason.empty()) {
        if (const int error = replaceFile(temporary.path, path)) reason = systemMessage(error);
    }
    if (!reason.empty()) {
        ::unlink(temporary.path.c_str());
        return {Failure::write, std::move(reason)};
    }
    return {};
}

AtomicWriteResult writeFileAtomically(const std::string& path,
                                      std::span<const std::uint8_t> bytes) {
    return writeFileAtomically(path, [bytes](std::FILE* file) -> std::string {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return systemMessage(errno);
        return {};
    });
}

}  // namespace tessivane
