// Shared checks of the fuzz targets: a finding is a sanitizer report or a broken invariant, and a
// broken invariant aborts so libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "image/raster_image.h"

namespace tessivane::fuzzing {

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool condition, const char* what) {
    if (!condition) broken(what);
}

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

// A font whose picture header claims more than `pixels` pixels, as the engine reads the sides.
// The engine model takes pictures up to 512 MiB, as the engine does, and a target that builds
// several such pictures an input skips these, to run many inputs a second.
inline bool claimsLargePicture(std::span<const std::uint8_t> font,
                               std::uint64_t pixels = std::uint64_t{1} << 22) {
    if (font.size() < 32) return false;
    const auto le = [&](std::uint64_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | font[at + static_cast<std::uint64_t>(i)];
        return v;
    };
    const std::uint64_t at = le(16, 4);
    if (at + 12 > font.size()) return false;
    const auto side = [&](std::uint64_t lo, std::uint64_t hi) {
        return static_cast<std::uint16_t>(le(at + hi, 2) - le(at + lo, 2) + 1);
    };
    return std::uint64_t{side(4, 8)} * side(6, 10) > pixels;
}

// A delivered picture must be self-consistent: its rows inside its bytes, its palette as large as
// its format says, and every pixel answering a 24-bit colour. Reading every pixel makes the
// sanitizers see any row or palette index out of bounds.
inline void checkPicture(const RasterImage& image) {
    require(image.width() >= 0 && image.height() >= 0, "negative size");
    require(image.width() <= RasterImage::kMaxSide && image.height() <= RasterImage::kMaxSide,
            "side beyond the limit");
    if (image.empty()) return;
    const std::uint64_t row = RasterImage::rowBytes(image.width(), image.pixelFormat());
    require(image.stride() >= row, "stride shorter than a row");
    require(image.bytes().size() >= image.stride() * static_cast<std::size_t>(image.height()),
            "pixel bytes shorter than the rows");
    require(image.bytes().size() <= RasterImage::kMaxBytes, "pixel bytes beyond the limit");
    require(image.palette().size() ==
                static_cast<std::size_t>(RasterImage::paletteSize(image.pixelFormat())),
            "palette size does not match the format");
    // Every pixel of a small picture, a band of rows and columns of a large one.
    const std::int32_t step =
        static_cast<std::uint64_t>(image.width()) * image.height() <= (1u << 20) ? 1 : 61;
    SplitColor mix = 0;
    for (std::int32_t y = 0; y < image.height();
         y += (y < 2 || y + 2 >= image.height()) ? 1 : step) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            const SplitColor c = image.pixelColor(x, y);
            require((c & 0xFF000000u) == 0, "pixel colour with a top byte");
            mix ^= c;
        }
    }
    // Keeps the loop from being optimised away.
    if (mix == 0xFFFFFFFFu) std::fputc(' ', stderr);
}

}  // namespace tessivane::fuzzing
