// The one way Tessivane writes a file: the output is checked before anything is written (only a
// regular file, or nothing, is replaced; a link is followed and stays; a write-protected file only
// when a person says so), the content goes into a temporary file beside the target, is flushed to
// the disk and moved over the target in one step, which keeps the old file's permissions and
// owner. Left-overs of killed writes to exactly that path are cleared first; they are regular
// files only, so a folder, link or device that happens to bear such a name is never touched.
// Several files can be written as one set: either every one of them is new, or none changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace tessivane {

// An output being filled: its temporary file, written through the file system.
class OutputStream {
  public:
    OutputStream(FileSystem& fs, int handle, std::string temporaryPath);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream();

    // Every byte, carrying on after short writes; 0 or the errno value that stopped it.
    int put(std::span<const std::uint8_t> bytes);
    // All of `bytes` at `offset`, over bytes put before; 0 or an errno value.
    int putAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // The same file as a stdio stream, for libraries that write to one; its writes go through
    // put. Null when no stream can be made (then the filler says so).
    std::FILE* file();
    // The descriptor underneath, for hints to the system (sync_file_range), not for writing.
    int handle() const { return handle_; }
    // Where the incomplete file is, to read back what was written.
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The first error a write met, or 0: whatever a filler made of it, the system's reason is
    // what the user is told.
    int error() const { return error_; }

    // Flushes and closes the stdio stream, if one was made; 0 or an errno value.
    int closeStream();

  private:
    FileSystem& fs_;
    int handle_;
    std::string temporaryPath_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// Fills an output: "" when it is complete, otherwise why not.
using OutputFill = std::function<std::string(OutputStream&)>;

struct OutputFile {
    std::string path;
    OutputFill fill;
};

struct WriteOptions {
    FileSystem* fileSystem = nullptr;  // none: the real one
    // Asked, with the path, before a write-protected file is replaced; true replaces it. Where
    // nobody can be asked there is none, and such a file is refused (root too, whom the system
    // would let).
    std::function<bool(const std::string& path)> replaceWriteProtected;
};

struct AtomicWriteResult {
    enum class Failure { none, create, write };
    // create: nothing may be written at the path, or no temporary could be made there;
    // write: filling, flushing or moving it into place failed
    Failure failure = Failure::none;
    std::string path;    // the output that failed, as given
    std::string reason;  // the system's text, or what the filler said
    explicit operator bool() const { return failure == Failure::none; }
};

// Writes every file of the set, each through a temporary beside its target, and moves them into
// place only once all are complete. Until then nothing has changed; should a move fail, the
// files already moved are put back as they were (each old file is kept under a temporary name
// until every move is done), so either the whole set is in place or none of it changed.
AtomicWriteResult writeFileSet(std::span<const OutputFile> files, const WriteOptions& options = {});

// A set of one.
AtomicWriteResult writeFileAtomically(const std::string& path, const OutputFill& fill,
                                      const WriteOptions& options = {});
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const WriteOptions& options = {});

// Whether `output` is the file `input` names, by any path, link, hard link or /proc/self/fd name,
// or the same name spelt two ways: a command refuses to write onto its own input.
bool isSameFile(const std::string& output, const std::string& input);

}  // namespace tessivane
