// RasterImage: a decoded picture in memory, shared by every reader, the glyph scan and the preview.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessivane {

// A colour laid out 0x00BBGGRR: red in the low byte. Colours compare by exact equality.
using SplitColor = std::uint32_t;

constexpr SplitColor makeSplitColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return SplitColor{red} | (SplitColor{green} << 8) | (SplitColor{blue} << 16);
}
constexpr std::uint8_t redOf(SplitColor c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t greenOf(SplitColor c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(SplitColor c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Row layouts (rows are tightly packed, row 0 at the top):
//   indexed1  1 bit per pixel, first pixel in the most significant bit
//   indexed4  4 bits per pixel, first pixel in the high nibble
//   indexed8  one palette index per byte
//   rgb24     blue, green, red bytes per pixel
//   screen    blue, green, red, unused bytes per pixel (QImage::Format_RGB32 in memory)
//   rgba32    blue, green, red, alpha bytes per pixel, alpha 255 opaque and not premultiplied
//             (QImage::Format_ARGB32 in memory); only pictures that carry transparency
enum class PixelFormat { indexed1, indexed4, indexed8, rgb24, screen, rgba32 };

class RasterImage {
  public:
    // Largest picture any reader may create; headers asking for more are refused before allocating.
    // The engines keep a picture's width and its glyph positions in 16 bits.
    static constexpr std::int32_t kMaxSide = 65535;
    static constexpr std::uint64_t kMaxBytes = 512ull << 20;
    // No such picture needs a file much larger than itself, so a larger one is refused unread.
    static constexpr std::uint64_t kMaxFileBytes = kMaxBytes + (1u << 20);
    static constexpr std::string_view kTooWide = "wider than 65535 pixels";
    static constexpr std::string_view kTooTall = "taller than 65535 pixels";
    static constexpr std::string_view kTooManyBytes = "more than 512 MiB";
    static constexpr std::string_view kTooLargeFile = "a file of more than 513 MiB";

    // The limit a picture of this size breaks, in the words a message uses; empty when it can be
    // held. Sizes below 1 break none (they are damage, not size). The sides are checked before
    // any product is formed, so any 64-bit values may be asked about.
    static std::string_view limitBroken(std::int64_t width, std::int64_t height,
                                        PixelFormat format);

    RasterImage() = default;  // the empty 0 x 0 picture

    // A zeroed picture with a black palette, or nothing when the size is out of bounds or the
    // memory cannot be had.
    static std::optional<RasterImage> create(std::int32_t width, std::int32_t height,
                                             PixelFormat format);

    static int paletteSize(PixelFormat format);  // 2, 16, 256 or 0
    static std::uint64_t rowBytes(std::int32_t width, PixelFormat format);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    PixelFormat pixelFormat() const { return format_; }
    std::size_t stride() const { return stride_; }

    std::uint8_t* row(std::int32_t y) {
        return pixels_.data() + static_cast<std::size_t>(y) * stride_;
    }
    const std::uint8_t* row(std::int32_t y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * stride_;
    }
    std::vector<std::uint8_t>& bytes() { return pixels_; }
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }

    // Entries beyond paletteSize(pixelFormat()) do not exist; unset entries are black.
    std::vector<Rgb>& palette() { return palette_; }
    const std::vector<Rgb>& palette() const { return palette_; }

    // The colour of pixel (x, y) as 0x00BBGGRR, looked up in the palette for indexed pictures;
    // alpha plays no part. Coordinates must be inside the picture.
    SplitColor pixelColor(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* r = row(y);
        switch (format_) {
            case PixelFormat::indexed1:
                return paletteColor((r[x >> 3] >> (7 - (x & 7))) & 1);
            case PixelFormat::indexed4:
                return paletteColor((r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
            case PixelFormat::indexed8:
                return paletteColor(r[x]);
            case PixelFormat::rgb24: {
                const std::uint8_t* p = r + 3 * static_cast<std::size_t>(x);
                return makeSplitColor(p[2], p[1], p[0]);
            }
            case PixelFormat::screen:
            case PixelFormat::rgba32: {
                const std::uint8_t* p = r + 4 * static_cast<std::size_t>(x);
                return makeSplitColor(p[2], p[1], p[0]);
            }
        }
        return 0;
    }

    friend bool operator==(const RasterImage&, const RasterImage&) = default;

  private:
    SplitColor paletteColor(unsigned index) const {
        const Rgb& c = palette_[index];
        return makeSplitColor(c.red, c.green, c.blue);
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelFormat format_ = PixelFormat::indexed8;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<Rgb> palette_;
};

}  // namespace tessivane
