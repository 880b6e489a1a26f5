// The file operations of every command and window, behind an interface so that tests can inject
// faults. Files are written through base/file_output.h, which uses nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_read.h"
#include "base/file_write.h"

namespace tessivane {

// Errors are errno values; 0 means success.
struct FileContent {
    std::vector<std::uint8_t> bytes;
    int error = 0;  // ENOENT when there is no such file
};

struct OpenedFile {
    std::unique_ptr<const FileSource> file;  // null on failure
    int error = 0;                           // as FileContent's
};

// One name in a folder and what it leads to, links followed: a broken link is neither.
struct FolderEntry {
    std::string name;
    bool folder = false;
    bool regularFile = false;
};

struct FolderListing {
    std::vector<FolderEntry> entries;  // in the folder's own order, "." and ".." left out
    int error = 0;                     // as FileContent's; ENOTDIR for what is no folder
};

struct FileComparison {
    bool same = false;
    int error = 0;  // as FileContent's
};

struct CopyResult {
    std::size_t copied = 0;  // fewer than asked where the source ends or an error stopped it
    int readError = 0;       // as ReadPiece's: reading the source failed
    int writeError = 0;      // writing the output failed
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Where a font written to `path` goes and what stands there now (findWriteTarget).
    virtual WriteTarget findOutput(const std::string& path) = 0;
    // The file `path` leads to, for telling that two paths name one file.
    virtual std::optional<FileId> identify(const std::string& path) = 0;
    // The whole content, read once from the first byte to the end, as readBounded does; EFBIG
    // when it holds more than maxBytes, found out before the memory is taken where the size is
    // known.
    virtual FileContent readFile(const std::string& path, std::uint64_t maxBytes) = 0;
    // The regular file at `path`, open to be read a piece at a time.
    virtual OpenedFile openFile(const std::string& path) = 0;
    // Whether the regular file at `path` holds exactly `bytes`, read a piece at a time so that
    // no second copy of a large file is ever held.
    virtual FileComparison compareFile(const std::string& path,
                                       std::span<const std::uint8_t> bytes) = 0;
    // Removes what runs killed while writing `path` left beside it (removeStaleTemporaries).
    virtual void removeStaleTemporaries(const std::string& path) = 0;
    // A new, empty file in the folder of `besidePath`, created exclusively under an unpredictable
    // name, readable by its owner alone until `replace` puts it in place.
    virtual TemporaryFile createTemporary(const std::string& besidePath) = 0;
    virtual WriteResult write(int handle, const std::uint8_t* data, std::size_t size) = 0;
    // All of `size` bytes at `offset`, where bytes were written before; an errno value or 0.
    virtual int writeAt(int handle, std::uint64_t offset, const std::uint8_t* data,
                        std::size_t size) = 0;
    // Up to `size` bytes of `from` at `offset`, put at the position of `handle` and moving it on:
    // copied by the system without passing through us where the file systems allow it
    // (copy_file_range), else read and written.
    virtual CopyResult copy(const FileSource& from, std::uint64_t offset, int handle,
                            std::size_t size) = 0;
    // Up to `count` bytes at `offset` of a file being written, where it has bytes already.
    virtual ReadPiece readAt(int handle, std::uint8_t* into, std::size_t count,
                             std::uint64_t offset) = 0;
    // Flushes the file's content to the disk.
    virtual int sync(int handle) = 0;
    // The handle is gone afterwards whatever the result.
    virtual int close(int handle) = 0;
    // Moves `from` to `to` in one step, replacing a file there, whose permissions and owner it
    // takes (replaceFile); on failure both stay as they were.
    virtual int replace(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
    // A second name `to` for the file at `from` (a hard link); EEXIST when `to` is taken.
    virtual int link(const std::string& from, const std::string& to) = 0;
    // Moves `from` to `to` in one step as it is, permissions and owner unchanged.
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // The folders in the folder at `path`, and the files whose names `keepFile` takes (so that a
    // folder of a million other files costs no memory for their names). The system's own unless
    // a test's file system says otherwise.
    virtual FolderListing listFolder(const std::string& path,
                                     const std::function<bool(std::string_view)>& keepFile);
};

// The real POSIX file system.
class PosixFileSystem : public FileSystem {
  public:
    WriteTarget findOutput(const std::string& path) override;
    std::optional<FileId> identify(const std::string& path) override;
    FileContent readFile(const std::string& path, std::uint64_t maxBytes) override;
    OpenedFile openFile(const std::string& path) override;
    FileComparison compareFile(const std::string& path,
                               std::span<const std::uint8_t> bytes) override;
    void removeStaleTemporaries(const std::string& path) override;
    TemporaryFile createTemporary(const std::string& besidePath) override;
    WriteResult write(int handle, const std::uint8_t* data, std::size_t size) override;
    int writeAt(int handle, std::uint64_t offset, const std::uint8_t* data,
                std::size_t size) override;
    CopyResult copy(const FileSource& from, std::uint64_t offset, int handle,
                    std::size_t size) override;
    ReadPiece readAt(int handle, std::uint8_t* into, std::size_t count,
                     std::uint64_t offset) override;
    int sync(int handle) override;
    int close(int handle) override;
    int replace(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    int link(const std::string& from, const std::string& to) override;
    int rename(const std::string& from, const std::string& to) override;
};

}  // namespace tessivane
