#include "image/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "base/byte_fields.h"
#include "base/file_read.h"

namespace tessivane {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint64_t kDeflateBestRatio = 1032;

unsigned channelsOf(unsigned colorType) {
    switch (colorType) {
        case 0:  // grey
        case 3:  // palette
            return 1;
        case 2:  // RGB
            return 3;
        case 4:  // grey and alpha
            return 2;
        case 6:  // RGBA
            return 4;
        default:
            return 0;
    }
}

}  // namespace

std::optional<PngSize> checkPngComplete(std::span<const std::uint8_t> data) {
    if (data.size() < 8 + 12 + 13 || std::memcmp(data.data(), kSignature, 8) != 0)
        return std::nullopt;
    if (readBe32(data, 8) != 13 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const PngSize size{readBe32(data, 16), readBe32(data, 20)};
    const unsigned depth = data[24];
    const unsigned channels = channelsOf(data[25]);
    if (size.width < 1 || size.height < 1 || channels == 0 || depth < 1 || depth > 16)
        return std::nullopt;
    std::uint64_t imageData = 0;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        if (data.size() - at < 12) return std::nullopt;
        const std::uint64_t length = readBe32(data, at);
        if (length > data.size() - at - 12) return std::nullopt;  // the chunk is cut
        const std::uint8_t* type = data.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) imageData += length;
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + static_cast<std::size_t>(length);
    }
    // The filtered rows without their filter bytes: fewer than any interlaced or plain layout has.
    const std::uint64_t rawBytes =
        (std::uint64_t{size.width} * channels * depth + 7) / 8 * size.height;
    if (imageData < rawBytes / kDeflateBestRatio) return std::nullopt;
    return size;
}

std::optional<RgbaPixels> decodePngRgba(std::span<const std::uint8_t> data) {
    const std::optional<PngSize> size = checkPngComplete(data);
    if (!size || !RasterImage::limitBroken(size->width, size->height, PixelFormat::screen).empty())
        return std::nullopt;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    RgbaPixels out;
    try {
        out.rgba.resize(PNG_IMAGE_SIZE(png));
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return std::nullopt;
    }
    if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    out.width = static_cast<std::int32_t>(png.width);
    out.height = static_cast<std::int32_t>(png.height);
    return out;
}

std::optional<RasterImage> decodePng(std::span<const std::uint8_t> data, std::string_view* limit) {
    // A header beyond our limits is said to be so even when the rest is cut or hollow (as a
    // bomb's is): the size is the first thing wrong with it.
    if (data.size() >= 8 + 12 + 13 && std::memcmp(data.data(), kSignature, 8) == 0 &&
        std::memcmp(data.data() + 12, "IHDR", 4) == 0) {
        const std::uint32_t width = readBe32(data, 16), height = readBe32(data, 20);
        if (const std::string_view broken =
                RasterImage::limitBroken(width, height, PixelFormat::rgb24);
            !broken.empty()) {
            if (limit) *limit = broken;
            return std::nullopt;
        }
    }
    const std::optional<PngSize> size = checkPngComplete(data);
    if (!size) return std::nullopt;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const PixelFormat format = alpha ? PixelFormat::rgba32 : PixelFormat::rgb24;
    if (const std::string_view broken = RasterImage::limitBroken(png.width, png.height, format);
        !broken.empty()) {
        if (limit) *limit = broken;
        png_image_free(&png);
        return std::nullopt;
    }
    std::optional<RasterImage> image = RasterImage::create(
        static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height), format);
    if (!image) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!png_image_finish_read(&png, nullptr, image->bytes().data(),
                               static_cast<png_int_32>(image->stride()), nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

bool decodePngBgra(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::size_t stride) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return false;
    png.format = PNG_FORMAT_BGRA;
    const bool read =
        png_image_finish_read(&png, nullptr, pixels, static_cast<png_int_32>(stride), nullptr) != 0;
    png_image_free(&png);
    return read;
}

namespace {

// Everything the row writer needs, outside the frame that calls setjmp, so a jump out of libpng
// skips no destructor.
struct WriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    std::jmp_buf jump;
    std::string failure;
};

[[noreturn]] void writeFailed(png_structp png, png_const_charp message) {
    auto* job = static_cast<WriteJob*>(png_get_error_ptr(png));
    if (job->failure.empty())
        job->failure = message && *message ? message : "libpng could not write the picture";
    std::longjmp(job->jump, 1);
}
void stayQuiet(png_structp, png_const_charp) {}

// The system's reason for a failed write, rather than libpng's "Write Error".
void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, job->file) != length) {
        job->failure = std::strerror(errno);
        png_error(png, "write error");
    }
}
void flushData(png_structp) {}

bool writeRows(WriteJob& job, PictureRows& rows) {
    if (setjmp(job.jump)) return false;
    png_set_write_fn(job.png, &job, writeData, flushData);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(rows.width()),
                 static_cast<png_uint_32>(rows.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A decoded picture is looked at, not archived: speed over the last few per cent of size.
    png_set_compression_level(job.png, Z_BEST_SPEED);
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(job.png, job.info);
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width()) * 3;
    for (PictureRows::Band band = rows.nextRgbBand(); band.count > 0; band = rows.nextRgbBand())
        for (std::size_t r = 0; r < band.count; ++r)
            png_write_row(job.png, band.rows + r * rowBytes);
    png_write_end(job.png, job.info);
    return true;
}

}  // namespace

std::string encodePngRgb(const RasterImage& image, std::FILE* file) {
    if (image.empty()) return "the picture is empty";
    RasterRows rows(image);
    return encodePngRgb(rows, file);
}

std::string encodePngRgb(PictureRows& rows, std::FILE* file) {
    if (rows.width() < 1 || rows.height() < 1) return "the picture is empty";
    WriteJob job;
    job.file = file;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, writeFailed, stayQuiet);
    if (!job.png) return "not enough memory";
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_write_struct(&job.png, nullptr);
        return "not enough memory";
    }
    const bool written = writeRows(job, rows);
    png_destroy_write_struct(&job.png, &job.info);
    return written ? std::string{} : job.failure;
}

std::string encodePngRgba(const RgbaPixels& image, std::FILE* file) {
    if (image.width < 1 || image.height < 1) return "the picture is empty";
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_stdio(&png, file, 0, image.rgba.data(), 0, nullptr)) {
        std::string reason = png.message;
        png_image_free(&png);
        return reason.empty() ? "libpng could not write the picture" : reason;
    }
    return {};
}

}  // namespace tessivane
