/*
 * Runs interleavePlanes and indicesToRgb on random data at many lengths and compares the output
 * with a plain byte-by-byte expectation. Each output buffer carries a filled guard area, so a
 * write beyond the permitted end is caught as well.
 */
#include "image/rgb_interleave.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kGuard = 256;  // bytes past the end that must stay as they were
// Zero, one, and lengths on either side of 16, 64 and 128 reach the places where code working in
// blocks changes over to its remainder. 4103 is 64 x 64 + 7, a long run with a tail.
constexpr std::size_t kWidths[] = {0, 1, 2, 15, 16, 17, 47, 63, 64, 65, 127, 128, 129, 200, 4103};

Bytes randomBytes(std::mt19937& random, std::size_t n) {
    Bytes bytes(n);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(RgbInterleave, PlanesBecomeTriplesAtEveryWidth) {
    std::mt19937 random(3);
    for (const std::size_t width : kWidths) {
        SCOPED_TRACE(width);
        const Bytes a = randomBytes(random, width), b = randomBytes(random, width),
                    c = randomBytes(random, width);
        // The guard bytes hold 0xEE and must still do so after the call.
        Bytes out(3 * width + kGuard, 0xEE);
        interleavePlanes(a.data(), b.data(), c.data(), out.data(), width);
        for (std::size_t x = 0; x < width; ++x) {
            ASSERT_EQ(out[3 * x], a[x]) << x;
            ASSERT_EQ(out[3 * x + 1], b[x]) << x;
            ASSERT_EQ(out[3 * x + 2], c[x]) << x;
        }
        for (std::size_t i = 3 * width; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    }
}

TEST(RgbInterleave, IndicesBecomeTheirPaletteColoursAtEveryWidth) {
    std::mt19937 random(4);
    PaletteTables palette;
    Bytes colours = randomBytes(random, 3 * 256);
    for (std::size_t i = 0; i < 256; ++i)
        palette.set(i, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]);
    for (const std::size_t count : kWidths) {
        SCOPED_TRACE(count);
        // Indices past the first 256 stay random; the others are overwritten counting down, so 200
        // pixels use 255 to 56 and longer runs reach 0.
        Bytes indices = randomBytes(random, count);
        // Every index at least once where there is room, the top bit's both halves included.
        for (std::size_t i = 0; i < count && i < 256; ++i)
            indices[i] = static_cast<std::uint8_t>(255 - i);
        Bytes out(3 * count + kGuard, 0xEE);
        indicesToRgb(indices.data(), out.data(), count, palette);
        for (std::size_t x = 0; x < count; ++x)
            for (std::size_t channel = 0; channel < 3; ++channel)
                ASSERT_EQ(out[3 * x + channel], colours[3 * indices[x] + channel]) << x;
        // One spare byte past the last pixel may be written, nothing beyond it.
        for (std::size_t i = 3 * count + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    }
}

}  // namespace
}  // namespace tessivane
