/*
 * Opens a regular file, reads pieces of it by offset, and loads a whole file under a byte limit.
 * The constructor settles the state the other methods rely on: either a descriptor and a size, or
 * an error with the descriptor at -1. readBounded checks that error and the size first, then reads
 * through readAt, where a piece shorter than asked means the end of the file or an error.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/system_message.h"

namespace tessivane {

ReadableFile::ReadableFile(const std::string& path) {
    // Without O_NONBLOCK opening a named pipe would wait for a writer before we could tell.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    struct stat info {};
    // Asked of the open descriptor, not the path, so the type checked belongs to the very file
    // that is read later, even if the path is renamed meanwhile.
    if (::fstat(fd_, &info) != 0) {
        error_ = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error_ = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error_ = ENODEV;
    } else {
        size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        return;
    }
    ::close(fd_);
    // Keeps the destructor from closing this number again, when another open may already have been
    // given it.
    fd_ = -1;
}

ReadableFile::~ReadableFile() {
    if (fd_ >= 0) ::close(fd_);
}

ReadableFile::Piece ReadableFile::readAt(std::uint8_t* into, std::size_t count,
                                         std::uint64_t offset) const {
    Piece piece;
    if (fd_ < 0) {
        piece.error = error_ != 0 ? error_ : EBADF;
        return piece;
    }
    while (piece.count < count) {
        const ssize_t got = ::pread(fd_, into + piece.count, count - piece.count,
                                    static_cast<off_t>(offset + piece.count));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) piece.error = errno;
        // Zero is the end of the file and leaves the error at 0; bytes read before a failure stay
        // counted.
        if (got <= 0) break;
        piece.count += static_cast<std::size_t>(got);
    }
    return piece;
}

FileBytes readBounded(const std::string& path, std::uint64_t maxBytes) {
    FileBytes result;
    const ReadableFile file(path);
    result.error = file.error();
    if (result.error == 0 && file.size() > maxBytes) result.error = EFBIG;
    if (result.error == 0) {
        // Room for one byte beyond the limit tells a file that grows past it.
        const std::uint64_t room =
            std::min<std::uint64_t>(maxBytes, std::numeric_limits<std::size_t>::max() / 2 - 1) + 1;
        try {
            // One byte more than the size, so that the end is seen without a second allocation.
            result.bytes.resize(static_cast<std::size_t>(file.size()) + 1);
            std::size_t used = 0;
            for (;;) {
                // With a limit of 100 and a size of 40 the buffer goes from 41 to 82 to 101 bytes;
                // once all 101 are filled the file is known to be too big.
                if (used == result.bytes.size()) {
                    const auto grown = static_cast<std::size_t>(
                        std::min<std::uint64_t>(2 * result.bytes.size(), room));
                    if (grown == used) {  // no memory could ever hold it
                        result.error = EFBIG;
                        break;
                    }
                    result.bytes.resize(grown);
                }
                const ReadableFile::Piece piece =
                    file.readAt(result.bytes.data() + used, result.bytes.size() - used, used);
                used += piece.count;
                if (used > maxBytes) {  // it grew while being read
                    result.error = EFBIG;
                    break;
                }
                if (piece.error != 0) {
                    result.error = piece.error;
                    break;
                }
                if (used < result.bytes.size()) break;  // the end of the file
            }
            result.bytes.resize(used);
        } catch (const std::bad_alloc&) {
            result.error = ENOMEM;
        } catch (const std::length_error&) {
            // resize throws this, not bad_alloc, for a size beyond what a vector can hold.
            result.error = ENOMEM;
        }
    }
    if (result.error != 0) {
        result.bytes = {};
        result.message = systemMessage(result.error);
    }
    return result;
}

}  // namespace tessivane
