// The file operations of a generation run, behind an interface so that tests can inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_write.h"

namespace tessivane {

// Errors are errno values; 0 means success.
struct FileContent {
    std::vector<std::uint8_t> bytes;
    int error = 0;  // ENOENT when there is no such file
};

class RunFileSystem {
  public:
    virtual ~RunFileSystem() = default;

    // True for an existing file; a directory counts as not existing.
    virtual bool isFile(const std::string& path) = 0;
    // The whole content, read once from the first byte to the end, as readBounded does; EFBIG
    // when it holds more than maxBytes, found out before the memory is taken where the size is
    // known.
    virtual FileContent readFile(const std::string& path, std::uint64_t maxBytes) = 0;
    // A new, empty file in the folder of `besidePath`, created exclusively under an unpredictable
    // name, with the permissions any new file gets (0666 less the umask).
    virtual TemporaryFile createTemporary(const std::string& besidePath) = 0;
    virtual WriteResult write(int handle, const std::uint8_t* data, std::size_t size) = 0;
    // Flushes the file's content to the disk.
    virtual int sync(int handle) = 0;
    // The handle is gone afterwards whatever the result.
    virtual int close(int handle) = 0;
    // Moves `from` to `to` in one step, replacing a file there; on failure both stay as they were.
    virtual int replace(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
};

// The real POSIX file system.
class PosixRunFileSystem : public RunFileSystem {
  public:
    bool isFile(const std::string& path) override;
    FileContent readFile(const std::string& path, std::uint64_t maxBytes) override;
    TemporaryFile createTemporary(const std::string& besidePath) override;
    WriteResult write(int handle, const std::uint8_t* data, std::size_t size) override;
    int sync(int handle) override;
    int close(int handle) override;
    int replace(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
};

}  // namespace tessivane
