/*
 * Works out how a picture is laid out and allocates it. create puts the requested size to
 * limitBroken first, and both take the row length from rowBytes, so the size checked is the size
 * reserved. A refused size or a failed allocation gives nothing.
 */
#include "image/raster_image.h"

#include <new>

#include "image/huge_pages.h"

namespace tessivane {

int RasterImage::paletteSize(PixelFormat format) {
    switch (format) {
        case PixelFormat::indexed1:
            return 2;
        case PixelFormat::indexed4:
            return 16;
        case PixelFormat::indexed8:
            return 256;
        case PixelFormat::rgb24:
        case PixelFormat::screen:
        case PixelFormat::rgba32:
            return 0;
    }
    return 0;
}

std::uint64_t RasterImage::rowBytes(std::int32_t width, PixelFormat format) {
    // A negative width counts as 0, as the cast would otherwise make it huge. Part-filled bytes
    // round up: 9 pixels of indexed1 take (9 + 7) / 8 = 2 bytes.
    const auto w = static_cast<std::uint64_t>(width < 0 ? 0 : width);
    switch (format) {
        case PixelFormat::indexed1:
            return (w + 7) / 8;
        case PixelFormat::indexed4:
            return (w + 1) / 2;
        case PixelFormat::indexed8:
            return w;
        case PixelFormat::rgb24:
            return 3 * w;
        case PixelFormat::screen:
        case PixelFormat::rgba32:
            return 4 * w;
    }
    return 0;
}

std::string_view RasterImage::limitBroken(std::int64_t width, std::int64_t height,
                                          PixelFormat format) {
    if (width < 1 || height < 1) return {};
    if (width > kMaxSide) return kTooWide;
    if (height > kMaxSide) return kTooTall;
    // Both sides are at most 65535 here, so neither the cast nor the product can overflow. 20000 x
    // 10000 as rgb24 is 600,000,000 bytes, over the 536,870,912 allowed; as indexed8 it fits.
    const std::uint64_t bytes =
        rowBytes(static_cast<std::int32_t>(width), format) * static_cast<std::uint64_t>(height);
    return bytes > kMaxBytes ? kTooManyBytes : std::string_view{};
}

std::optional<RasterImage> RasterImage::create(std::int32_t width, std::int32_t height,
                                               PixelFormat format) {
    // limitBroken passes sizes below 1, so negative ones need their own test; 0 goes on to become
    // the empty picture.
    if (width < 0 || height < 0 || !limitBroken(width, height, format).empty()) return std::nullopt;
    const std::uint64_t stride = rowBytes(width, format);
    const std::uint64_t total = stride * static_cast<std::uint64_t>(height);
    RasterImage image;
    try {
        // Reserving first gives the advice an address before assign writes the zeros; assign then
        // stays within that capacity and does not move the block.
        image.pixels_.reserve(static_cast<std::size_t>(total));
        adviseHugePages(image.pixels_.data(), static_cast<std::size_t>(total));
        image.pixels_.assign(static_cast<std::size_t>(total), 0);
        image.palette_.assign(static_cast<std::size_t>(paletteSize(format)), Rgb{});
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    image.width_ = width;
    image.height_ = height;
    image.format_ = format;
    image.stride_ = static_cast<std::size_t>(stride);
    if (width == 0 || height == 0) {  // any empty picture is the 0 x 0 one
        image.width_ = image.height_ = 0;
        image.stride_ = 0;
        image.pixels_.clear();
    }
    return image;
}

}  // namespace tessivane
