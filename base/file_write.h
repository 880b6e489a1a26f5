// Writing files so that a failure never leaves a partial one: the content goes into a new file
// beside the target, which replaces the target in one step only once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

namespace tessivane {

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

// A new, empty file ".NAME.tmp-XXXXXX" in the folder of `path`, created as createUniqueFile does
// but with the permissions any new file gets there (0666 less the umask).
TemporaryFile createTemporaryBeside(const std::string& path);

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
// failure both stay as they were.
int replaceFile(const std::string& from, const std::string& to);

struct AtomicWriteResult {
    enum class Failure { none, create, write };
    Failure failure = Failure::none;  // create: no temporary file could be made
    std::string reason;               // the system's text, or what the filler said
    explicit operator bool() const { return failure == Failure::none; }
};

// Creates a temporary beside `path`, lets `fill` write it (returning "" or why it could not),
// flushes it to the disk and moves it over `path`. On any failure the temporary is removed and
// whatever stood at `path` is untouched.
AtomicWriteResult writeFileAtomically(const std::string& path,
                                      const std::function<std::string(std::FILE*)>& fill);
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tessivane
