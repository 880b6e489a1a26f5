#include "image/image_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "base/file_write.h"
#include "base/system_message.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

PictureWriteResult writeThroughTemporary(const std::string& path,
                                         const std::function<std::string(std::FILE*)>& fill) {
    if (path.empty()) return {false, "no output path given"};
    const AtomicWriteResult written = writeFileAtomically(path, fill);
    if (written) return {true, {}};
    const bool created = written.failure != AtomicWriteResult::Failure::create;
    return {false, (created ? "cannot be written: " : "cannot be created: ") + written.reason};
}

constexpr std::uint64_t kWritebackBytes = 8 << 20;

void startWriteback(int handle, std::uint64_t from, std::uint64_t count) {
#ifdef __linux__
    ::sync_file_range(handle, static_cast<off64_t>(from), static_cast<off64_t>(count),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)handle, (void)from, (void)count;
#endif
}

// The PPM bytes of the picture, a band of rows at a time, handed to `put`; empty on success,
// else the system's reason for the failed put.
std::string ppmBytes(PictureRows& rows,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& put) {
    const auto width = static_cast<std::size_t>(rows.width());
    const std::string header =
        "P6\n" + std::to_string(rows.width()) + " " + std::to_string(rows.height()) + "\n255\n";
    const auto reason = [] { return errno ? systemMessage(errno) : "the bytes were refused"; };
    if (!put(reinterpret_cast<const std::uint8_t*>(header.data()), header.size())) return reason();
    for (PictureRows::Band band = rows.nextRgbBand(); band.count > 0; band = rows.nextRgbBand())
        if (!put(band.rows, band.count * width * 3)) return reason();
    return {};
}

}  // namespace

PictureWriteResult writePng(const RasterImage& image, const std::string& path) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    RasterRows rows(image);
    return writePng(rows, path);
}

PictureWriteResult writePng(PictureRows& rows, const std::string& path) {
    if (rows.width() < 1 || rows.height() < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(path, [&](std::FILE* file) { return encodePngRgb(rows, file); });
}

PictureWriteResult writePng(const RgbaPixels& image, const std::string& path) {
    if (image.width < 1 || image.height < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(path, [&](std::FILE* file) { return encodePngRgba(image, file); });
}

PictureWriteResult writePpm(const RasterImage& image, const std::string& path) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    RasterRows rows(image);
    return writePpm(rows, path);
}

PictureWriteResult writePpm(PictureRows& rows, const std::string& path) {
    if (rows.width() < 1 || rows.height() < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(path, [&](std::FILE* file) {
        // The bands are large already: straight to the file, past the stream's own buffer.
        std::setvbuf(file, nullptr, _IONBF, 0);
        std::uint64_t written = 0, handedOn = 0;
        return ppmBytes(rows, [&](const std::uint8_t* bytes, std::size_t n) {
            if (std::fwrite(bytes, 1, n, file) != n) return false;
            written += n;
            // The disk starts on what is written while the rest is decoded, so the flush at the
            // end waits for the last few MiB only.
            if (written - handedOn >= kWritebackBytes) {
                startWriteback(::fileno(file), handedOn, written - handedOn);
                handedOn = written;
            }
            return true;
        });
    });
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
    std::string failure = ppmBytes(rows, [&out](const std::uint8_t* bytes, std::size_t n) {
        return static_cast<bool>(
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n)));
    });
    if (failure.empty() && !out.flush())
        failure = errno ? systemMessage(errno) : "the bytes were refused";
    if (!failure.empty()) return {false, "cannot be written: " + failure};
    return {true, {}};
}

PictureWriteResult writePicture(const RasterImage& image, const std::string& path) {
    RasterRows rows(image);
    return writePicture(rows, path);
}

PictureWriteResult writePicture(PictureRows& rows, const std::string& path) {
    const std::string extension = pictureExtension(path);
    if (extension == ".png") return writePng(rows, path);
    if (extension == ".ppm") return writePpm(rows, path);
    return {false, "the output must end in .png or .ppm"};
}

}  // namespace tessivane
