/*
 * Replaces a file in steps, so that the old content stays at its path until the new one is
 * complete. findWriteTarget settles the real path and any refusal, createTemporaryBeside opens a
 * file in the same folder, writeAll, syncFile and closeFile work on its handle in that order, and
 * replaceFile renames it over the target. Temporaries of earlier writes are recognised by the same
 * prefix that names new ones, so the two must change together. No state is kept between calls:
 * failures come back as errno values or as text made from them.
 */
#include "base/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <new>

#include "base/system_message.h"
#include "base/umask.h"

namespace tessivane {
namespace {

// "out/a.fnt" gives "out", "/a.fnt" gives "/" and "a.fnt" gives ".", so the result can always be
// opened as a folder path.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A path that ends in a slash gives an empty name.
std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Hidden, and short enough that the six random letters still fit a file name.
std::string temporaryPrefix(const std::string& path) {
    // At most 1 + 200 + 5 bytes, 212 with the random letters, against the usual limit of 255. The
    // cut counts bytes, so names that agree in their first 200 share a prefix.
    return "." + nameOf(path).substr(0, 200) + ".tmp-";
}

const char* kindOf(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// readlink adds no terminating zero, so its return value sets the length. A failure gives empty
// text, and a target longer than 4096 bytes is cut.
std::string linkText(const std::string& path) {
    std::string text(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

// Plain ASCII ranges, so the locale has no say in which names match.
bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<FileId> fileIdOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// Uses lstat first so that a link is seen as itself; every early return leaves `exists` false.
WriteTarget findWriteTarget(const std::string& path) {
    WriteTarget target;
    target.path = path;
    if (path.empty()) {
        target.refusal = systemMessage(ENOENT);
        return target;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // Nothing there is a new file; a folder that is missing too shows when it is created.
        if (errno != ENOENT) target.refusal = systemMessage(errno);
        // After ENOENT the refusal is still empty, so the target counts as writable.
        return target;
    }
    if (S_ISLNK(info.st_mode)) {
        target.linked = true;
        // Given a null buffer, realpath allocates the result with malloc, hence std::free. It
        // resolves the whole chain of links, so a later rename lands on the final file and not on
        // a link.
        const std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved) {
            target.refusal = errno == ENOENT
                                 ? "It is a link to <" + linkText(path) + ">, which does not exist."
                                 : systemMessage(errno);
            return target;
        }
        target.path = resolved.get();
        // `info` still describes the link itself; the checks below need the file it leads to.
        if (::stat(target.path.c_str(), &info) != 0) {
            target.refusal = systemMessage(errno);
            return target;
        }
    }
    if (S_ISDIR(info.st_mode)) {
        target.refusal = systemMessage(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        target.refusal = std::string("It is ") + kindOf(info.st_mode) +
                         ", not a regular file: only a regular file is replaced.";
    } else {
        target.exists = true;
        // Drops the file type and keeps the set-id and sticky bits with the permissions: 0100644
        // becomes 0644.
        target.mode = info.st_mode & 07777;
        target.id = {info.st_dev, info.st_ino};
    }
    return target;
}

TemporaryFile createUniqueFile(const std::string& folder, const std::string& prefix,
                               const std::string& suffix) {
    std::string pattern = folder + "/" + prefix + "XXXXXX" + suffix;
    TemporaryFile file;
    // mkostemps overwrites the six X in `pattern` with the letters it chose, and needs the suffix
    // length to find them. O_CLOEXEC keeps the handle out of programs started meanwhile.
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    file.handle = fd;
    // Set only on success, so a failed result never names a file.
    file.path = std::move(pattern);
    return file;
}

TemporaryFile createTemporaryBeside(const std::string& path) {
    // Without this check an empty path would create a "..tmp-" file in the current folder.
    if (path.empty()) return {-1, {}, ENOENT};
    // Private (0600) while incomplete: an old file that only its owner may read stays so.
    return createUniqueFile(folderOf(path), temporaryPrefix(path), "");
}

// Works as far as it can: a folder that does not open or a file that cannot be removed is passed
// over silently.
void removeStaleTemporaries(const std::string& path, std::chrono::seconds olderThan) {
    if (path.empty()) return;
    const std::string prefix = temporaryPrefix(path);
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, Closer> folder(::opendir(folderOf(path).c_str()));
    if (!folder) return;
    // With the default hour and a clock at 10000 the limit is 6400: a file changed at 6399 goes,
    // one changed at 6400 stays.
    const std::time_t before = std::time(nullptr) - olderThan.count();
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        // For "a.fnt" the prefix ".a.fnt.tmp-" has 11 bytes, so only names of 17 go further. The
        // length test comes first because the iterator arithmetic after it relies on it.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                         isAlphanumeric)) {
            continue;
        }
        struct stat info {};
        // Looks up through the open folder, so renaming that folder meanwhile does not redirect
        // the check or the removal. A symbolic link is judged as itself and fails S_ISREG.
        if (::fstatat(::dirfd(folder.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_mtime < before) {
            ::unlinkat(::dirfd(folder.get()), entry->d_name, 0);
        }
    }
}

WriteResult writeSome(int handle, const std::uint8_t* data, std::size_t size) {
    for (;;) {
        // write reports EINTR only when it has taken nothing, so repeating the same range
        // duplicates no bytes.
        const ssize_t done = ::write(handle, data, size);
        if (done >= 0) return {static_cast<std::size_t>(done), 0};
        if (errno != EINTR) return {0, errno};
    }
}

// Empty input succeeds without calling `write`.
int writeAll(std::span<const std::uint8_t> bytes,
             const std::function<WriteResult(const std::uint8_t*, std::size_t)>& write) {
    while (!bytes.empty()) {
        const WriteResult result = write(bytes.data(), bytes.size());
        if (result.error != 0) return result.error;
        if (result.written == 0) return EIO;
        // Ten bytes taken as 4, 4 and 2 need three rounds. The clamp keeps subspan within its
        // range if `write` reports more than it was offered.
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
    // Needs the handle still open, and belongs before replaceFile, so that the new name does not
    // reach the disk ahead of its content.
    return ::fsync(handle) == 0 ? 0 : errno;
}

int closeFile(int handle) {
    // After an interrupted close the descriptor is gone on Linux; retrying could close another.
    return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
}

int replaceFile(const std::string& from, const std::string& to) {
    struct stat old {};
    // For a new file: a umask of 022 gives 0644.
    mode_t mode = 0666 & ~currentUmask();
    if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
        struct stat fresh {};
        // The owner changes before the mode because chown may clear set-id bits, which the chmod
        // below then restores. If chown is refused, 04755 is reduced to 0755.
        const bool sameOwner = ::stat(from.c_str(), &fresh) == 0 && fresh.st_uid == old.st_uid &&
                               fresh.st_gid == old.st_gid;
        // A set-id bit goes only with the owner and group it was set for.
        if (!sameOwner && ::chown(from.c_str(), old.st_uid, old.st_gid) != 0)
            mode &= ~mode_t{S_ISUID | S_ISGID};
    }
    // Where the file system keeps no permissions (FAT) this fails, and changes nothing anyway.
    ::chmod(from.c_str(), mode);
    // Permissions are already final here, so the file never appears at `to` with the temporary's
    // 0600. rename works only within one file system, which a temporary beside the target ensures.
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    // A folder that refuses to be synced changes nothing: the rename itself has happened.
    const int folder = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new name is part of the folder's data, which syncing the file alone need not write out.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}

}  // namespace tessivane
