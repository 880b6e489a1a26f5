#include "base/file_output.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>

#include "base/system_message.h"

namespace tessivane {
namespace {

#if defined(__GLIBC__) || defined(__linux__)
ssize_t cookieWrite(void* cookie, const char* bytes, std::size_t size) {
    auto* stream = static_cast<OutputStream*>(cookie);
    if (const int error = stream->put({reinterpret_cast<const std::uint8_t*>(bytes), size})) {
        errno = error;
        return 0;
    }
    return static_cast<ssize_t>(size);
}
#endif

}  // namespace

OutputStream::OutputStream(FileSystem& fs, int handle, std::string temporaryPath)
    : fs_(fs), handle_(handle), temporaryPath_(std::move(temporaryPath)) {}

OutputStream::~OutputStream() {
    closeStream();
}

int OutputStream::put(std::span<const std::uint8_t> bytes) {
    const int error = writeAll(bytes, [this](const std::uint8_t* data, std::size_t size) {
        return fs_.write(handle_, data, size);
    });
    if (error_ == 0) error_ = error;
    return error;
}

int OutputStream::putAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const int error = fs_.writeAt(handle_, offset, bytes.data(), bytes.size());
    if (error_ == 0) error_ = error;
    return error;
}

std::FILE* OutputStream::file() {
    if (file_ != nullptr) return file_;
#if defined(__GLIBC__) || defined(__linux__)
    // Through put, so the file system's faults reach libraries that write to a FILE too.
    const cookie_io_functions_t io{nullptr, cookieWrite, nullptr, nullptr};
    file_ = ::fopencookie(this, "wb", io);
#else
    const int copy = ::dup(handle_);
    if (copy >= 0) {
        file_ = ::fdopen(copy, "wb");
        if (file_ == nullptr) ::close(copy);
    }
#endif
    if (file_ == nullptr && error_ == 0) error_ = errno != 0 ? errno : ENOMEM;
    return file_;
}

int OutputStream::closeStream() {
    if (file_ == nullptr) return 0;
    errno = 0;
    int error = 0;
    if (std::fflush(file_) != 0) error = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (error_ != 0) error = error_;  // the write's own reason, not what stdio made of it
    if (error_ == 0) error_ = error;
    return error;
}

namespace {

using Failure = AtomicWriteResult::Failure;

// One file of a set on its way into place.
struct Pending {
    const OutputFile* file = nullptr;
    WriteTarget target;
    std::string temporary;  // the new content, until it is moved into place
    std::string backup;     // another name of the old file while the set is moved into place
    bool copied = false;    // `backup` is a copy of the old file, not a second name
    bool placed = false;    // the new content stands at the target
};

class SetWriter {
  public:
    SetWriter(FileSystem& fs, std::span<const OutputFile> files, const WriteOptions& options)
        : fs_(fs), options_(options) {
        for (const OutputFile& file : files) {
            Pending pending;
            pending.file = &file;
            pending_.push_back(std::move(pending));
        }
    }
    ~SetWriter() { discard(); }

    AtomicWriteResult go() {
        // Everything that may be refused is refused before anything is written.
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            Pending& p = pending_[i];
            p.target = fs_.findOutput(p.file->path);
            if (!p.target) return failure(Failure::create, p, p.target.refusal);
            for (std::size_t j = 0; j < i; ++j) {
                if (pending_[j].target.path == p.target.path ||
                    (p.target.exists && pending_[j].target.exists &&
                     pending_[j].target.id == p.target.id)) {
                    return failure(Failure::create, p,
                                   "It is also where <" + pending_[j].file->path + "> goes.");
                }
            }
        }
        for (Pending& p : pending_) {
            if (p.target.writeProtected() &&
                !(options_.replaceWriteProtected && options_.replaceWriteProtected(p.file->path)))
                return failure(Failure::create, p, kWriteProtectedReason);
        }
        for (Pending& p : pending_) {
            if (AtomicWriteResult filled = fill(p); !filled) return filled;
        }
        if (pending_.size() > 1) {
            for (Pending& p : pending_) {
                if (const int error = keepOldFile(p)) {
                    return failure(Failure::write, p,
                                   "The old file cannot be kept while the files are replaced: " +
                                       systemMessage(error));
                }
            }
        }
        for (Pending& p : pending_) {
            if (const int error = fs_.replace(p.temporary, p.target.path)) {
                putBack();
                return failure(Failure::write, p, systemMessage(error) + unrestored_);
            }
            p.temporary.clear();
            p.placed = true;
        }
        for (Pending& p : pending_) {
            if (!p.backup.empty()) fs_.remove(p.backup);
            p.backup.clear();
        }
        return {};
    }

  private:
    AtomicWriteResult fill(Pending& p) {
        // A killed run left only its temporary; a later write to the same output clears it away.
        fs_.removeStaleTemporaries(p.target.path);
        const TemporaryFile temporary = fs_.createTemporary(p.target.path);
        if (temporary.error != 0)
            return failure(Failure::create, p, systemMessage(temporary.error));
        p.temporary = temporary.path;
        std::string reason;
        int error = 0;
        {
            OutputStream stream(fs_, temporary.handle, temporary.path);
            try {
                reason = p.file->fill ? p.file->fill(stream) : std::string();
            } catch (const std::bad_alloc&) {
                reason = systemMessage(ENOMEM);
            }
            error = stream.closeStream();
            if (stream.error() != 0) error = stream.error();
        }
        if (error == 0 && reason.empty()) error = fs_.sync(temporary.handle);
        const int closed = fs_.close(temporary.handle);
        if (error == 0 && reason.empty()) error = closed;
        // The system's reason is the true one: a library's "Write Error" says less.
        if (error != 0) reason = systemMessage(error);
        if (!reason.empty()) return failure(Failure::write, p, reason);
        return {};
    }

    // A second name for the old file, so that it can be put back should a later file of the set
    // fail to move into place. Where the file system has no hard links (FAT) the second name
    // holds a copy instead.
    int keepOldFile(Pending& p) {
        if (!p.target.exists) return 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const TemporaryFile name = fs_.createTemporary(p.target.path);
            if (name.error != 0) return name.error;
            fs_.close(name.handle);
            // Removed and linked at once: a file planted there meanwhile makes link fail.
            fs_.remove(name.path);
            const int error = fs_.link(p.target.path, name.path);
            if (error == 0) {
                p.backup = name.path;
                return 0;
            }
            if (error != EEXIST) break;
        }
        return copyOldFile(p);
    }

    int copyOldFile(Pending& p) {
        OpenedFile old = fs_.openFile(p.target.path);
        if (old.error != 0) return old.error;
        const TemporaryFile copy = fs_.createTemporary(p.target.path);
        if (copy.error != 0) return copy.error;
        p.backup = copy.path;
        p.copied = true;
        OutputStream out(fs_, copy.handle, copy.path);
        std::vector<std::uint8_t> piece(1 << 20);
        int error = 0;
        for (std::uint64_t at = 0; error == 0 && at < old.file->size();) {
            const ReadPiece got = old.file->readAt(piece.data(), piece.size(), at);
            if (got.error != 0) error = got.error;
            if (error == 0 && got.count == 0) error = EIO;  // it shrank meanwhile
            if (error == 0) error = out.put({piece.data(), got.count});
            at += got.count;
        }
        if (error == 0) error = fs_.sync(copy.handle);
        const int closed = fs_.close(copy.handle);
        return error != 0 ? error : closed;
    }

    // After a failed move: every target as it was before the set was written. A second name is
    // moved back as it is; a copy takes the permissions and owner the old file had, which the
    // new one kept.
    void putBack() {
        for (Pending& p : pending_) {
            if (!p.placed) continue;
            const int error = p.backup.empty() ? fs_.remove(p.target.path)
                              : p.copied       ? fs_.replace(p.backup, p.target.path)
                                               : fs_.rename(p.backup, p.target.path);
            if (error != 0) {
                // Then the second name is all that is left of the old file: it stays.
                if (!p.backup.empty()) {
                    unrestored_ +=
                        " (the old <" + p.target.path + "> is kept as <" + p.backup + ">)";
                } else {
                    unrestored_ += " (<" + p.target.path + "> could not be removed)";
                }
                p.backup.clear();
                continue;
            }
            p.backup.clear();
            p.placed = false;
        }
    }

    // Whatever of an unfinished set is left: temporaries, and the old files' second names.
    void discard() {
        for (Pending& p : pending_) {
            if (!p.temporary.empty()) fs_.remove(p.temporary);
            if (!p.backup.empty()) fs_.remove(p.backup);
            p.temporary.clear();
            p.backup.clear();
        }
    }

    AtomicWriteResult failure(Failure step, const Pending& p, std::string reason) {
        discard();
        return {step, p.file->path, std::move(reason)};
    }

    FileSystem& fs_;
    const WriteOptions& options_;
    std::vector<Pending> pending_;
    std::string unrestored_;  // what could not be put back after a failed move, if anything
};

}  // namespace

AtomicWriteResult writeFileSet(std::span<const OutputFile> files, const WriteOptions& options) {
    PosixFileSystem posix;
    FileSystem& fs = options.fileSystem ? *options.fileSystem : posix;
    try {
        return SetWriter(fs, files, options).go();
    } catch (const std::bad_alloc&) {
        return {Failure::write, files.empty() ? std::string() : files.front().path,
                systemMessage(ENOMEM)};
    }
}

AtomicWriteResult writeFileAtomically(const std::string& path, const OutputFill& fill,
                                      const WriteOptions& options) {
    const OutputFile file{path, fill};
    return writeFileSet({&file, 1}, options);
}

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const WriteOptions& options) {
    return writeFileAtomically(
        path,
        [bytes](OutputStream& out) -> std::string {
            const int error = out.put(bytes);
            return error != 0 ? systemMessage(error) : std::string();
        },
        options);
}

bool isSameFile(const std::string& output, const std::string& input) {
    if (output.empty() || input.empty()) return false;
    std::error_code error;
    const auto normal = [&](const std::string& p) {
        return std::filesystem::absolute(p, error).lexically_normal();
    };
    if (normal(output) == normal(input)) return true;
    const std::optional<FileId> in = fileIdOf(input);
    return in && fileIdOf(output) == in;
}

}  // namespace tessivane
