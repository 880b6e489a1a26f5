/*
 * Carries out file operations with POSIX calls and hands failures back as errno values instead of
 * throwing them. Many methods only forward to a shared helper or a single system call; comparing,
 * writing at an offset, copying and reading back loop here, because one call may handle fewer
 * bytes than asked. Reads and writes at an offset leave the handle's position alone, so they can
 * be mixed with write and copy, which move it on. Listing a folder is defined on the base class,
 * so other file systems inherit it.
 */
#include "base/file_system.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/file_read.h"

namespace tessivane {

WriteTarget PosixFileSystem::findOutput(const std::string& path) {
    return findWriteTarget(path);
}

std::optional<FileId> PosixFileSystem::identify(const std::string& path) {
    return fileIdOf(path);
}

FileContent PosixFileSystem::readFile(const std::string& path, std::uint64_t maxBytes) {
    FileBytes file = readBounded(path, maxBytes);
    return {std::move(file.bytes), file.error};
}

OpenedFile PosixFileSystem::openFile(const std::string& path) {
    auto file = std::make_unique<ReadableFile>(path);
    // A file that failed to open is destroyed here, so callers get either a usable source or an
    // error.
    if (file->error() != 0) return {nullptr, file->error()};
    return {std::move(file), 0};
}

FileComparison PosixFileSystem::compareFile(const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
    const ReadableFile file(path);
    if (file.error() != 0) return {false, file.error()};
    // A different size settles it without reading. False with error 0 means the contents differ;
    // false with an error means they could not be compared.
    if (file.size() != bytes.size()) return {false, 0};
    std::array<std::uint8_t, 64 * 1024> piece;
    std::uint64_t at = 0;
    // For 100 bytes, 101 are wanted: getting 100 that match ends in true, getting 101 means the
    // file grew. For 65536 bytes the first piece is full, so a second round asks for 1 byte and
    // must get none.
    for (;;) {
        // One byte more than is left, so that a file that grew is told from one that did not.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes.size() - at + 1));
        const ReadableFile::Piece got = file.readAt(piece.data(), wanted, at);
        if (got.error != 0) return {false, got.error};
        // Has to come before memcmp, which would otherwise read past the end of `bytes`.
        if (got.count > bytes.size() - at) return {false, 0};
        if (std::memcmp(piece.data(), bytes.data() + at, got.count) != 0) return {false, 0};
        at += got.count;
        // A short piece is the end of the file; if it shrank after it was opened, `at` falls short
        // of the size and the answer is false.
        if (got.count < wanted) return {at == bytes.size(), 0};
    }
}

void PosixFileSystem::removeStaleTemporaries(const std::string& path) {
    // The qualified name reaches the free function; unqualified, this method would call itself.
    tessivane::removeStaleTemporaries(path);
}

TemporaryFile PosixFileSystem::createTemporary(const std::string& besidePath) {
    return createTemporaryBeside(besidePath);
}

WriteResult PosixFileSystem::write(int handle, const std::uint8_t* data, std::size_t size) {
    return writeSome(handle, data, size);
}

int PosixFileSystem::writeAt(int handle, std::uint64_t offset, const std::uint8_t* data,
                             std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::pwrite(handle, data, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return errno;
        // No progress and no error would otherwise repeat for ever.
        if (done == 0) return EIO;
        data += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return 0;
}

// Both ways of copying advance the same `copied`, so when the system stops partway the loop below
// resumes there: with 600 of 1000 bytes done, it reads on from `offset` + 600.
CopyResult PosixFileSystem::copy(const FileSource& from, std::uint64_t offset, int handle,
                                 std::size_t size) {
    CopyResult result;
    bool bySystem = from.handle() >= 0;
    std::vector<std::uint8_t> piece;
    while (result.copied < size) {
        const std::size_t left = size - result.copied;
#ifdef __linux__
        if (bySystem) {
            // The source is read at this local offset and its own position stays put; the null for
            // the output makes the call use and advance the position of `handle`.
            auto at = static_cast<loff_t>(offset + result.copied);
            const ssize_t done = ::copy_file_range(from.handle(), &at, handle, nullptr, left, 0);
            if (done < 0 && errno == EINTR) continue;
            if (done > 0) {
                result.copied += static_cast<std::size_t>(done);
                continue;
            }
            // Not allowed between these two files, a failure, or the end of the source: reading
            // and writing tells which, and which side failed.
        }
#endif
        // Once the system has declined, the rest is read and written without asking it again.
        bySystem = false;
        try {
            // Allocated on the first round that needs it, when `left` is at its largest, so later
            // rounds can reuse it.
            if (piece.empty()) piece.resize(std::min<std::size_t>(left, 256 << 10));
        } catch (const std::bad_alloc&) {
            result.writeError = ENOMEM;
            return result;
        }
        const std::size_t want = std::min(left, piece.size());
        const ReadPiece got = from.readAt(piece.data(), want, offset + result.copied);
        // Bytes that arrived before a read error are still written, and `copied` counts what was
        // written, not what was read.
        for (std::size_t put = 0; put < got.count;) {
            const WriteResult written = writeSome(handle, piece.data() + put, got.count - put);
            put += written.written;
            result.copied += written.written;
            if (written.error != 0 || written.written == 0) {
                result.writeError = written.error != 0 ? written.error : EIO;
                return result;
            }
        }
        result.readError = got.error;
        // When the source ends early, both errors stay 0 and only `copied` being below `size`
        // tells the caller.
        if (got.error != 0 || got.count < want) return result;
    }
    return result;
}

ReadPiece PosixFileSystem::readAt(int handle, std::uint8_t* into, std::size_t count,
                                  std::uint64_t offset) {
    ReadPiece piece;
    while (piece.count < count) {
        const ssize_t got = ::pread(handle, into + piece.count, count - piece.count,
                                    static_cast<off_t>(offset + piece.count));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) piece.error = errno;
        if (got <= 0) break;
        piece.count += static_cast<std::size_t>(got);
    }
    return piece;
}

int PosixFileSystem::sync(int handle) {
    return syncFile(handle);
}

int PosixFileSystem::close(int handle) {
    return closeFile(handle);
}

int PosixFileSystem::replace(const std::string& from, const std::string& to) {
    return replaceFile(from, to);
}

int PosixFileSystem::remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::link(const std::string& from, const std::string& to) {
    // The leading :: picks the system call over this method of the same name.
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
    // A file already at `to` is replaced. If both names lead to the same file, rename(2) reports
    // success and leaves both in place.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

FolderListing FileSystem::listFolder(const std::string& path,
                                     const std::function<bool(std::string_view)>& keepFile) {
    FolderListing listing;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        listing.error = errno;
        return listing;
    }
    // readdir returns null both at the end and on failure; only errno tells them apart, so it must
    // be 0 before the call.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry e;
        e.folder = entry->d_type == DT_DIR;
        e.regularFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link, or a file system that does not say: what the name leads to decides.
            struct stat st {};
            // When stat fails, as for a broken link, both flags stay false and the name is left
            // out.
            if (::stat((path + "/" + std::string(name)).c_str(), &st) == 0) {
                e.folder = S_ISDIR(st.st_mode);
                e.regularFile = S_ISREG(st.st_mode);
            }
        }
        // Folders are listed without asking keepFile; sockets, pipes and devices are dropped.
        if (e.folder || (e.regularFile && keepFile(name))) {
            e.name = name;
            listing.entries.push_back(std::move(e));
        }
        // stat, keepFile or an allocation may have set errno during this round, which would look
        // like a failed readdir at the end.
        errno = 0;
    }
    // Read before closedir, which may change errno. Entries gathered before a failure stay in the
    // listing.
    if (errno != 0) listing.error = errno;
    ::closedir(folder);
    return listing;
}

}  // namespace tessivane
