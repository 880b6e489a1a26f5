#include "image/image_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include "base/file_output.h"
#include "base/system_message.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"
#include "image/writeback.h"

namespace tessivane {
namespace {

PictureWriteResult writeThroughTemporary(const std::string& path, const OutputFill& fill,
                                         const WriteOptions& options) {
    if (path.empty()) return {false, "no output path given"};
    const AtomicWriteResult written = writeFileAtomically(path, fill, options);
    if (written) return {true, {}};
    const bool created = written.failure != AtomicWriteResult::Failure::create;
    return {false, (created ? "cannot be written: " : "cannot be created: ") + written.reason};
}

// A stdio stream on the output, or the reason there is none.
std::string withFile(OutputStream& out, const std::function<std::string(std::FILE*)>& write) {
    std::FILE* file = out.file();
    return file ? write(file) : systemMessage(out.error());
}

using Put = std::function<bool(const std::uint8_t*, std::size_t)>;

// Hands pieces (a start and a size, as `put` takes them) to `put` on a second thread, one at a
// time, so the system's copying of one piece into the file overlaps the making of the next. A
// piece must stay as it is until the next call of put returns. Without a thread to be had each
// piece goes to `put` at once. Each side sleeps while it waits for the other: a piece is large
// enough that a wake-up is a small part of its time, and a waiting thread takes no processor.
class BackgroundPut {
  public:
    // Without `threaded` every piece goes to `put` at once, on the caller's thread.
    BackgroundPut(const Put& put, bool threaded) : put_(put) {
        if (!threaded) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    BackgroundPut(const BackgroundPut&) = delete;
    BackgroundPut& operator=(const BackgroundPut&) = delete;
    ~BackgroundPut() { finish(); }

    // False once a piece has failed; nothing more is written then.
    bool put(const std::uint8_t* bytes, std::size_t size) {
        if (!thread_.joinable()) {
            if (!failed_) write(bytes, size);
            return !failed_;
        }
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == nullptr; });
        if (failed_) return false;
        pending_ = bytes;
        size_ = size;
        lock.unlock();
        work_.notify_one();
        return true;
    }

    // Waits for the last piece; true when every piece was taken.
    bool finish() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stop_ = true;
            }
            work_.notify_one();
            thread_.join();
        }
        return !failed_;
    }
    // After a failure, the system's reason for it.
    std::string reason() const { return error_ ? systemMessage(error_) : "the bytes were refused"; }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return pending_ != nullptr || stop_; });
            if (pending_ == nullptr) return;
            const std::uint8_t* bytes = pending_;
            const std::size_t size = size_;
            lock.unlock();
            write(bytes, size);
            lock.lock();
            pending_ = nullptr;
            // Woken after the lock is let go, so the other side does not wake only to wait for it.
            lock.unlock();
            idle_.notify_one();
            lock.lock();
        }
    }

    // On the thread, failed_ and error_ are written here only while the main side waits.
    void write(const std::uint8_t* bytes, std::size_t size) {
        errno = 0;
        bool ok = false;
        try {
            ok = put_(bytes, size);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
        }
        if (!ok) {
            error_ = errno;
            failed_ = true;
        }
    }

    const Put& put_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable work_, idle_;
    const std::uint8_t* pending_ = nullptr;
    std::size_t size_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    int error_ = 0;
};

// How much a band's rows are made into at a time on the writing thread: written while it is
// still in the cache.
constexpr std::size_t kPieceBytes = 1 << 20;

// The PPM bytes of the picture, a band of rows at a time, handed to `put`, on a second thread
// with `overlap`; empty on success, else the system's reason for the failed put.
std::string ppmBytes(PictureRows& rows, const Put& put, bool overlap = true) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(rows.width());
    const std::string header =
        "P6\n" + std::to_string(rows.width()) + " " + std::to_string(rows.height()) + "\n255\n";
    errno = 0;
    if (!put(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()))
        return errno ? systemMessage(errno) : "the bytes were refused";
    // Where the picture leaves making the bytes to the writer, the writing thread makes them
    // into a piece and writes each piece once it is full, whichever bands its rows came from.
    const PictureRows::RgbRowMaker makeRow = rows.rgbRowMaker();
    const std::size_t sourceStride = rows.rgbSourceStride();
    const std::size_t pieceRows = std::max<std::size_t>(1, kPieceBytes / rowBytes);
    std::vector<std::uint8_t> piece(makeRow ? pieceRows * rowBytes + 1 : 0);  // + 1: spare byte
    std::size_t filled = 0;
    const Put makeAndPut = [&](const std::uint8_t* source, std::size_t count) {
        for (std::size_t r = 0; r < count; ++r) {
            makeRow(source + r * sourceStride, piece.data() + filled * rowBytes);
            if (++filled == pieceRows) {
                if (!put(piece.data(), filled * rowBytes)) return false;
                filled = 0;
            }
        }
        return true;
    };
    // The bands alternate between two buffers (see nextRgbBand): one is written while the next
    // is made in the other. With a maker a piece is a band's rows and their count.
    BackgroundPut writer(makeRow ? makeAndPut : put, overlap);
    bool taken = true;
    for (PictureRows::Band band = rows.nextRgbSource(); taken && band.count > 0;
         band = rows.nextRgbSource())
        taken = makeRow ? writer.put(band.rows, band.count)
                        : writer.put(band.rows, band.count * rowBytes);
    if (!writer.finish()) return writer.reason();
    errno = 0;
    if (filled > 0 && !put(piece.data(), filled * rowBytes))
        return errno ? systemMessage(errno) : "the bytes were refused";
    return {};
}

}  // namespace

PictureWriteResult writePng(const RasterImage& image, const std::string& path,
                            const WriteOptions& options) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    RasterRows rows(image);
    return writePng(rows, path, options);
}

PictureWriteResult writePng(PictureRows& rows, const std::string& path,
                            const WriteOptions& options) {
    if (rows.width() < 1 || rows.height() < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(
        path,
        [&](OutputStream& out) {
            return withFile(out, [&](std::FILE* file) { return encodePng(rows, file); });
        },
        options);
}

PictureWriteResult writePng(const RgbaPixels& image, const std::string& path,
                            const WriteOptions& options, std::span<const PngText> texts) {
    if (image.width < 1 || image.height < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(
        path,
        [&](OutputStream& out) {
            return withFile(out,
                            [&](std::FILE* file) { return encodePngRgba(image, file, texts); });
        },
        options);
}

PictureWriteResult writePpm(const RasterImage& image, const std::string& path,
                            const WriteOptions& options) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    RasterRows rows(image);
    return writePpm(rows, path, options);
}

PictureWriteResult writePpm(PictureRows& rows, const std::string& path,
                            const WriteOptions& options) {
    if (rows.width() < 1 || rows.height() < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(
        path,
        [&](OutputStream& out) {
            // The bands are large already: straight to the file, with no stream buffer between.
            std::uint64_t written = 0, handedOn = 0;
            return ppmBytes(rows, [&](const std::uint8_t* bytes, std::size_t n) {
                if (const int error = out.put({bytes, n})) {
                    errno = error;
                    return false;
                }
                written += n;
                // The disk starts on what is written while the rest is decoded, so the flush at
                // the end waits for the last few MiB only.
                if (written - handedOn >= kWritebackBytes) {
                    startWriteback(out.handle(), handedOn, written - handedOn);
                    handedOn = written;
                }
                return true;
            });
        },
        options);
}

PictureWriteResult writePpm(const RasterImage& image, std::ostream& out) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    RasterRows rows(image);
    return writePpm(rows, out);
}

PictureWriteResult writePpm(PictureRows& rows, std::ostream& out) {
    if (rows.width() < 1 || rows.height() < 1)
        return {false, "the picture is empty; nothing to write"};
    errno = 0;
    std::string failure;
    struct stat target {};
    if (&out == &std::cout && out.flush() && ::fstat(STDOUT_FILENO, &target) == 0 &&
        S_ISFIFO(target.st_mode)) {
        // Into a pipe the decoding thread writes itself: the system copies each band into the
        // pipe about as fast as a second thread could be woken to do it. A pipe of 1 MiB (the
        // most it may have unasked) takes a few bands before the reader must catch up.
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
        failure = ppmBytes(
            rows,
            [](const std::uint8_t* bytes, std::size_t n) {
                while (n > 0) {
                    const ssize_t done = ::write(STDOUT_FILENO, bytes, n);
                    if (done < 0 && errno == EINTR) continue;
                    if (done <= 0) return false;
                    bytes += done;
                    n -= static_cast<std::size_t>(done);
                }
                return true;
            },
            false);
    } else {
        failure = ppmBytes(rows, [&out](const std::uint8_t* bytes, std::size_t n) {
            return static_cast<bool>(
                out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n)));
        });
        if (failure.empty() && !out.flush())
            failure = errno ? systemMessage(errno) : "the bytes were refused";
    }
    if (!failure.empty()) return {false, "cannot be written: " + failure};
    return {true, {}};
}

PictureWriteResult writePicture(const RasterImage& image, const std::string& path,
                                const WriteOptions& options) {
    RasterRows rows(image);
    return writePicture(rows, path, options);
}

PictureWriteResult writePicture(PictureRows& rows, const std::string& path,
                                const WriteOptions& options) {
    const std::string extension = pictureExtension(path);
    if (extension == ".png") return writePng(rows, path, options);
    if (extension == ".ppm") return writePpm(rows, path, options);
    return {false, "the output must end in .png or .ppm"};
}

}  // namespace tessivane
