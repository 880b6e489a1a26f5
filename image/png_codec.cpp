#include "image/png_codec.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

#include "base/file_read.h"

namespace tessivane {

std::optional<RgbaPixels> decodePngRgba(std::span<const std::uint8_t> data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
    if (png.width < 1 || png.height < 1 || png.width > RasterImage::kMaxSide ||
        png.height > RasterImage::kMaxSide ||
        std::uint64_t{png.width} * png.height * 4 > RasterImage::kMaxBytes) {
        png_image_free(&png);
        return std::nullopt;
    }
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

std::optional<RasterImage> decodePng(std::span<const std::uint8_t> data) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Above the largest side create() would refuse anyway; checked here so the cast cannot wrap.
    if (png.width < 1 || png.height < 1 || png.width > RasterImage::kMaxSide ||
        png.height > RasterImage::kMaxSide) {
        png_image_free(&png);
        return std::nullopt;
    }
    std::optional<RasterImage> image = RasterImage::create(
        static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height),
        alpha ? PixelFormat::rgba32 : PixelFormat::rgb24);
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

std::optional<RasterImage> readPngFile(const std::string& path) {
    const FileBytes file = readBounded(path, RasterImage::kMaxFileBytes);
    if (!file) return std::nullopt;
    return decodePng(file.bytes);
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
    std::vector<std::uint8_t> rgb;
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
    png_write_info(job.png, job.info);
    const RgbRowConverter convert(rows);
    const std::size_t stride = rows.stride();
    for (PictureRows::Band band = rows.nextBand(); band.count > 0; band = rows.nextBand()) {
        for (std::size_t r = 0; r < band.count; ++r) {
            convert(band.rows + r * stride, job.rgb.data());
            png_write_row(job.png, job.rgb.data());
        }
    }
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
    try {
        job.rgb.resize(static_cast<std::size_t>(rows.width()) * 3 + 1);
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    }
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
