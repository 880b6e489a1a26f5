#include "image/png_codec.h"

#include <png.h>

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

std::string encodePngRgb(const RasterImage& image, std::FILE* file) {
    if (image.empty()) return "the picture is empty";
    const auto width = static_cast<std::size_t>(image.width());
    std::vector<std::uint8_t> rgb;
    try {
        rgb.resize(width * 3 * static_cast<std::size_t>(image.height()));
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    }
    for (std::int32_t y = 0; y < image.height(); ++y) {
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::int32_t x = 0; x < image.width(); ++x, out += 3) {
            const SplitColor c = image.pixelColor(x, y);
            out[0] = redOf(c), out[1] = greenOf(c), out[2] = blueOf(c);
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&png, file, 0, rgb.data(), 0, nullptr)) {
        std::string reason = png.message;
        png_image_free(&png);
        return reason.empty() ? "libpng could not write the picture" : reason;
    }
    return {};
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
