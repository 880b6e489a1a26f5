// Small helpers shared by the picture tests: a private temporary folder, file bytes, a PCX header
// builder and pixel comparison.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/byte_fields.h"
#include "image/raster_image.h"
#include "tests/support/temp_dir.h"

namespace tessivane::test {

using Bytes = std::vector<std::uint8_t>;

using test::TempDir;

// The defaults describe a 1 x 1 picture with 8 bits in one plane. The max fields are inclusive, so
// a picture 16 wide starting at 0 needs xmax 15.
struct PcxHeaderFields {
    std::uint8_t manufacturer = 10;
    std::uint8_t version = 5;
    std::uint8_t bitsPerPixel = 8;
    std::uint8_t planes = 1;
    std::uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::uint16_t bytesPerLine = 1;
    std::vector<Rgb> palette16;  // header palette entries, the rest zero
};

// Returns just the 128-byte header with run-length encoding switched on; fields not set here stay
// zero. Pixel data and any closing palette are for the caller to append, for example with concat.
inline Bytes pcxHeader(const PcxHeaderFields& f) {
    Bytes h(128, 0);
    h[0] = f.manufacturer;
    h[1] = f.version;
    h[2] = 1;
    h[3] = f.bitsPerPixel;
    writeLe16(h, 4, f.xmin);
    writeLe16(h, 6, f.ymin);
    writeLe16(h, 8, f.xmax);
    writeLe16(h, 10, f.ymax);
    // Entry i takes the three bytes from 16 + 3i, so entry 2 is at 22 to 24. Entries past the
    // sixteenth are dropped, as they would run into the fields from byte 64 on.
    for (std::size_t i = 0; i < f.palette16.size() && i < 16; ++i) {
        h[16 + 3 * i] = f.palette16[i].red;
        h[17 + 3 * i] = f.palette16[i].green;
        h[18 + 3 * i] = f.palette16[i].blue;
    }
    h[65] = f.planes;
    writeLe16(h, 66, f.bytesPerLine);
    return h;
}

// The first argument is taken by value, so the caller's own vector is unchanged unless it is moved
// in.
inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Same size and the same colour at every pixel, whatever the layouts.
inline ::testing::AssertionResult samePixels(const RasterImage& a, const RasterImage& b) {
    // Unequal sizes must return first, because the loops below use the size of a to read both
    // pictures.
    if (a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height()
                                             << " and " << b.width() << "x" << b.height();
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            if (a.pixelColor(x, y) != b.pixelColor(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << std::hex << a.pixelColor(x, y)
                       << " vs " << b.pixelColor(x, y);
    return ::testing::AssertionSuccess();
}

}  // namespace tessivane::test
