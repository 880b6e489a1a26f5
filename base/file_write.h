// The POSIX steps under base/file_output.h, the one way files are written: the output check, the
// temporary beside the target, the move into place. Nothing else writes with them directly.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tessivane {

// A file as the system knows it, whatever path, link or hard link leads there.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// The file `path` names, links followed; nothing when there is none or it cannot be looked up.
std::optional<FileId> fileIdOf(const std::string& path);

// Why an existing file is not replaced although nothing would stop the system from doing it.
inline constexpr char kWriteProtectedReason[] =
    "The file is write-protected: its permissions do not let its owner write it.";

// Where a write to a path really goes and what stands there now, found before anything is
// written. Only a regular file, or nothing, is ever replaced: a device node, a FIFO or a socket
// at the path is refused (replacing /dev/null with a file would break the system), and so is a
// folder. A symbolic link is followed: the file it leads to is replaced and the link stays.
struct WriteTarget {
    std::string path;     // the file to write: the path itself, or where the link there leads
    bool linked = false;  // a symbolic link stands at the path
    bool exists = false;  // a regular file stands at `path`; `mode` and `id` are its own
    mode_t mode = 0;      // permission bits
    FileId id;
    std::string refusal;  // why nothing may be written there, one sentence; empty when it may
    explicit operator bool() const { return refusal.empty(); }
    // The owner has taken away its own write permission: editors do not overwrite such a file
    // unasked, and neither do we, even as root (whom the system would let).
    bool writeProtected() const { return exists && (mode & S_IWUSR) == 0; }
};

WriteTarget findWriteTarget(const std::string& path);

// Errors are errno values; 0 means success.
struct TemporaryFile {
    int handle = -1;   // open for writing; valid only when error is 0
    std::string path;  // where it was created
    int error = 0;
};

struct WriteResult {
    std::size_t written = 0;  // may be fewer than asked, as with write(2)
    int error = 0;
};

// A new, empty file `prefix` + six unpredictable letters + `suffix` in `folder`, created
// exclusively, so nobody can plant it beforehand, and readable by its owner alone (0600).
TemporaryFile createUniqueFile(const std::string& folder, const std::string& prefix,
                               const std::string& suffix);

// A new, empty file ".NAME.tmp-XXXXXX" in the folder of `path`, created as createUniqueFile does;
// replaceFile gives it its final permissions once it is complete.
TemporaryFile createTemporaryBeside(const std::string& path);

// What writes to `path` that were killed before they ended left beside it: the files of exactly
// its pattern, ".NAME.tmp-" and six letters or digits, last changed more than `olderThan` ago
// (a younger one may belong to a write still going on). Anything else is left alone.
void removeStaleTemporaries(const std::string& path,
                            std::chrono::seconds olderThan = std::chrono::hours(1));

// One write(2), repeated when interrupted.
WriteResult writeSome(int handle, const std::uint8_t* data, std::size_t size);

// Every byte through `write`, carrying on after short writes; 0 or the error that stopped it,
// EIO for a write that takes nothing and names no reason (which would otherwise loop for ever).
int writeAll(std::span<const std::uint8_t> bytes,
             const std::function<WriteResult(const std::uint8_t*, std::size_t)>& write);
int writeAll(int handle, std::span<const std::uint8_t> bytes);

// Flushes the file's content to the disk.
int syncFile(int handle);

// The handle is gone afterwards whatever the result.
int closeFile(int handle);

// Moves `from` to `to` in one step, replacing a file there, and makes the new name durable; on
// failure both stay as they were. First `from` takes the permission bits of the file at `to`,
// and its owner and group where the process may give them, so a replaced file keeps them; with
// no file at `to` it takes those any new file gets (0666 less the umask).
int replaceFile(const std::string& from, const std::string& to);

}  // namespace tessivane
