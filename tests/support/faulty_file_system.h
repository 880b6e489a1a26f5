// A FileSystem for tests: the real one inside a test folder, with faults injected on request.
// CI runs as root, so permissions cannot make these failures happen.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace tessivane::test {

inline constexpr int kAlways = -1;
inline constexpr int kRunawayAttempts = 1000;

// Every field's default is "no fault"; set the ones a case needs.
struct FileSystemFaults {
    int replaceRefusals = 0;  // the next N replaces fail (kAlways: every one), like a locked file
    int replaceError = EBUSY;
    int replacesBeforeRefusals = 0;  // this many replaces succeed before the refusals begin
    int linkError = 0;               // link fails with it (EPERM: a file system without links)
    int renameError = 0;             // rename fails with it
    int createError = 0;             // createTemporary fails with it
    std::size_t writeChunk = 0;      // > 0: each write takes at most this many bytes
    std::optional<std::size_t> stallAfter =
        std::nullopt;  // from this many bytes on, writes take nothing
    std::optional<std::size_t> diskFullAfter =
        std::nullopt;    // from this many bytes on, writes fail with ENOSPC
    int writeError = 0;  // every write fails with it (e.g. EIO)
    // Once this many bytes are written the process is killed (SIGKILL), as a run ended from
    // outside; for a child process.
    std::optional<std::size_t> killedAfter = std::nullopt;
    int syncError = 0;
    int closeError = 0;          // the file is closed all the same
    bool imageVanished = false;  // readFile, openFile and compareFile find no file (ENOENT)
    int imageReadError = 0;      // readFile, openFile and compareFile fail with it (EACCES, EIO)
    // A byte of a file opened with openFile that cannot be read, as on a bad sector: a read that
    // takes it gives the bytes before it and EIO.
    std::optional<std::uint64_t> imageBadByte = std::nullopt;
    int headerWriteError = 0;           // writeAt fails with it
    bool outputFolderVanished = false;  // creating and moving in the output folder give ENOENT
    // Listing a folder whose path ends with this fails with folderError, as an unreadable one.
    std::string unreadableFolder = {};
    int folderError = EACCES;
};

class FaultyFileSystem : public FileSystem {
  public:
    explicit FaultyFileSystem(FileSystemFaults faults = {}) : faults(faults) {}

    WriteTarget findOutput(const std::string& path) override { return real_.findOutput(path); }
    std::optional<FileId> identify(const std::string& path) override {
        return real_.identify(path);
    }

    FileContent readFile(const std::string& path, std::uint64_t maxBytes) override {
        ++imageReads;
        if (faults.imageVanished) return {{}, ENOENT};
        if (faults.imageReadError != 0) return {{}, faults.imageReadError};
        return real_.readFile(path, maxBytes);
    }

    OpenedFile openFile(const std::string& path) override {
        ++imageReads;
        if (faults.imageVanished) return {nullptr, ENOENT};
        if (faults.imageReadError != 0) return {nullptr, faults.imageReadError};
        OpenedFile opened = real_.openFile(path);
        if (opened.error != 0) return opened;
        return {std::make_unique<Source>(*this, std::move(opened.file)), 0};
    }

    FileComparison compareFile(const std::string& path,
                               std::span<const std::uint8_t> bytes) override {
        ++imageReads;
        if (faults.imageVanished) return {false, ENOENT};
        if (faults.imageReadError != 0) return {false, faults.imageReadError};
        return real_.compareFile(path, bytes);
    }

    void removeStaleTemporaries(const std::string& path) override {
        real_.removeStaleTemporaries(path);
    }

    TemporaryFile createTemporary(const std::string& besidePath) override {
        if (faults.outputFolderVanished) return {-1, {}, ENOENT};
        if (faults.createError != 0) return {-1, {}, faults.createError};
        TemporaryFile file = real_.createTemporary(besidePath);
        if (file.error == 0) {
            ++temporariesCreated;
            lastTemporary = file.path;
        }
        return file;
    }

    WriteResult write(int handle, const std::uint8_t* data, std::size_t size) override {
        if (faults.writeError != 0) return {0, faults.writeError};
        std::size_t allowed = size;
        if (faults.writeChunk > 0 && allowed > faults.writeChunk) allowed = faults.writeChunk;
        if (faults.diskFullAfter) {
            if (bytesWritten >= *faults.diskFullAfter) return {0, ENOSPC};
            allowed = std::min(allowed, *faults.diskFullAfter - bytesWritten);
        }
        if (faults.stallAfter) {
            if (bytesWritten >= *faults.stallAfter) return {0, 0};
            allowed = std::min(allowed, *faults.stallAfter - bytesWritten);
        }
        if (faults.killedAfter) {
            if (bytesWritten >= *faults.killedAfter) ::raise(SIGKILL);
            allowed = std::min(allowed, *faults.killedAfter - bytesWritten);
        }
        const WriteResult result = real_.write(handle, data, allowed);
        bytesWritten += result.written;
        return result;
    }

    int writeAt(int handle, std::uint64_t offset, const std::uint8_t* data,
                std::size_t size) override {
        if (faults.writeError != 0) return faults.writeError;
        if (faults.headerWriteError != 0) return faults.headerWriteError;
        return real_.writeAt(handle, offset, data, size);
    }

    // Read and written here, never by the system, so that every read and write fault applies.
    CopyResult copy(const FileSource& from, std::uint64_t offset, int handle,
                    std::size_t size) override {
        ++copies;
        CopyResult result;
        std::vector<std::uint8_t> piece(std::min<std::size_t>(size, 64 << 10));
        while (result.copied < size) {
            const std::size_t want = std::min(piece.size(), size - result.copied);
            const ReadPiece got = from.readAt(piece.data(), want, offset + result.copied);
            for (std::size_t put = 0; put < got.count;) {
                const WriteResult written = write(handle, piece.data() + put, got.count - put);
                put += written.written;
                result.copied += written.written;
                if (written.error != 0 || written.written == 0) {
                    result.writeError = written.error != 0 ? written.error : EIO;
                    return result;
                }
            }
            result.readError = got.error;
            if (got.error != 0 || got.count < want) return result;
        }
        return result;
    }

    ReadPiece readAt(int handle, std::uint8_t* into, std::size_t count,
                     std::uint64_t offset) override {
        return real_.readAt(handle, into, count, offset);
    }

    int sync(int handle) override {
        return faults.syncError != 0 ? faults.syncError : real_.sync(handle);
    }

    int close(int handle) override {
        const int error = real_.close(handle);
        return faults.closeError != 0 ? faults.closeError : error;
    }

    int replace(const std::string& from, const std::string& to) override {
        ++replaceAttempts;
        if (faults.outputFolderVanished) return ENOENT;
        // A run that retries without asking would spin for ever against a lasting refusal; give
        // in, so that the test fails instead of hanging.
        if (replaceAttempts == kRunawayAttempts) {
            ADD_FAILURE() << "replace tried " << kRunawayAttempts << " times";
            faults.replaceRefusals = 0;
        }
        if (faults.replacesBeforeRefusals > 0) {
            --faults.replacesBeforeRefusals;
            return real_.replace(from, to);
        }
        if (faults.replaceRefusals != 0) {
            if (faults.replaceRefusals > 0) --faults.replaceRefusals;
            return faults.replaceError;
        }
        return real_.replace(from, to);
    }

    int remove(const std::string& path) override { return real_.remove(path); }
    int link(const std::string& from, const std::string& to) override {
        if (faults.outputFolderVanished) return ENOENT;
        return faults.linkError != 0 ? faults.linkError : real_.link(from, to);
    }
    int rename(const std::string& from, const std::string& to) override {
        if (faults.outputFolderVanished) return ENOENT;
        return faults.renameError != 0 ? faults.renameError : real_.rename(from, to);
    }
    FolderListing listFolder(const std::string& path,
                             const std::function<bool(std::string_view)>& keepFile) override {
        const std::string& bad = faults.unreadableFolder;
        if (!bad.empty() && path.size() >= bad.size() &&
            path.compare(path.size() - bad.size(), bad.size(), bad) == 0)
            return {{}, faults.folderError};
        return real_.listFolder(path, keepFile);
    }

    FileSystemFaults faults;  // may be changed between runs, e.g. when a "lock" goes away
    int replaceAttempts = 0;
    int imageReads = 0;  // readFile and compareFile calls
    int copies = 0;
    int temporariesCreated = 0;
    std::size_t bytesWritten = 0;
    std::string lastTemporary;
    // Called before each read of a file opened with openFile, with where it reads: a test may
    // change the file there, as another program would while it is read.
    std::function<void(std::uint64_t offset)> beforeImageRead;

  private:
    // A file opened with openFile, reading through the faults.
    class Source : public FileSource {
      public:
        Source(FaultyFileSystem& owner, std::unique_ptr<const FileSource> file)
            : owner_(owner), file_(std::move(file)) {}
        std::uint64_t size() const override { return file_->size(); }
        ReadPiece readAt(std::uint8_t* into, std::size_t count,
                         std::uint64_t offset) const override {
            if (owner_.beforeImageRead) owner_.beforeImageRead(offset);
            const auto bad = owner_.faults.imageBadByte;
            if (bad && offset <= *bad && *bad < offset + count) {
                const ReadPiece piece =
                    file_->readAt(into, static_cast<std::size_t>(*bad - offset), offset);
                return {piece.count, piece.error != 0 ? piece.error : EIO};
            }
            return file_->readAt(into, count, offset);
        }

      private:
        FaultyFileSystem& owner_;
        std::unique_ptr<const FileSource> file_;
    };

    PosixFileSystem real_;
};

}  // namespace tessivane::test
