// Reading files whose size we do not control: only regular files, and never more than asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessivane {

struct ReadPiece {
    std::size_t count = 0;  // fewer than asked where the file ends or an error stopped it
    int error = 0;
};

// A file read by offset: a ReadableFile, or in tests one that fails or changes on purpose.
class FileSource {
  public:
    virtual ~FileSource() = default;
    // As it was when the file was opened; the file may change afterwards.
    virtual std::uint64_t size() const = 0;
    // Up to `count` bytes from `offset`, carrying on after interruptions and short reads.
    virtual ReadPiece readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const = 0;
    // The descriptor underneath, for the system to copy from (FileSystem::copy); -1 where there
    // is none, and the bytes are read through readAt.
    virtual int handle() const { return -1; }
};

// A regular file open for reading. Anything else is refused when it is opened, before a byte is
// read: a pipe can block for ever and a device such as /dev/zero never ends.
class ReadableFile final : public FileSource {
  public:
    explicit ReadableFile(const std::string& path);
    ~ReadableFile() override;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // 0 once open. Otherwise the errno value of open(2) or fstat(2) (ENOENT: no such file),
    // EISDIR for a folder, ENODEV for anything else that is not a regular file.
    int error() const { return error_; }
    std::uint64_t size() const override { return size_; }
    int handle() const override { return fd_; }

    using Piece = ReadPiece;
    Piece readAt(std::uint8_t* into, std::size_t count, std::uint64_t offset) const override;

  private:
    int fd_ = -1;
    int error_ = 0;
    std::uint64_t size_ = 0;
};

struct FileBytes {
    std::vector<std::uint8_t> bytes;  // empty after a failure
    int error = 0;                    // an errno value, 0 on success
    std::string message;              // the system's text for it, empty on success
    explicit operator bool() const { return error == 0; }
};

// The whole of a regular file, read to its end: its size when opened is only a hint. Fails as
// ReadableFile does, with EFBIG when it holds more than `maxBytes` (found out from its size
// before anything is read, and at once if it grows while being read), ENOMEM when the memory
// cannot be had, and the errno value of a failed read.
FileBytes readBounded(const std::string& path, std::uint64_t maxBytes);

}  // namespace tessivane
