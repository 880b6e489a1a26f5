#include "fontgen/fnt_v2/sprite_codec.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SpriteCodec, Rle8RoundTripsEveryValueAndLongRuns) {
    Bytes pixels;
    for (int v = 0; v < 256; ++v) pixels.push_back(static_cast<std::uint8_t>(v));
    pixels.insert(pixels.end(), 200, 0x45);  // a value that reads as a count, in long runs
    pixels.insert(pixels.end(), 64, 0);
    pixels.push_back(0x7F);
    const Bytes packed = packRle8(pixels);
    const UnpackedSprite back = unpackRle8(packed, pixels.size());
    ASSERT_TRUE(back.pixels) << back.failure;
    EXPECT_EQ(*back.pixels, pixels);
    EXPECT_LT(packed.size(), pixels.size());
}

TEST(SpriteCodec, UnpacksHandMadeDataAsTheEngine) {
    struct Row {
        const char* what;
        UnpackedSprite (*unpack)(std::span<const std::uint8_t>, std::size_t);
        Bytes data;
        Bytes expected;
    };
    const Row rows[] = {
        {"RLE8 run, literal, run of one", unpackRle8, {0x43, 9, 5, 0x41, 0x50}, {9, 9, 9, 5, 0x50}},
        // Past its end the engine reads the last byte again and again.
        {"RLE8 short data", unpackRle8, {7}, {7, 7, 7}},
        {"RLE5 run with a colour, then a 5-bit packet",
         unpackRle5,
         {2, 0x81, 7, 0x23},
         {7, 7, 7, 3, 3}},
        {"LZ5 literals, a short and a long copy",
         unpackLz5,
         {0x18, 0x21, 0x22, 0x23, 0x02, 0x02, 0x00, 0x05, 0x00},
         {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"LZ5 long literal run", unpackLz5, {0x00, 0x04, 0x01}, Bytes(9, 4)},
    };
    for (const Row& r : rows) {
        const UnpackedSprite u = r.unpack(r.data, r.expected.size());
        ASSERT_TRUE(u.pixels) << r.what << ": " << u.failure;
        EXPECT_EQ(*u.pixels, r.expected) << r.what;
    }
}

TEST(SpriteCodec, DamageTheEngineCannotGetPastIsAFailure) {
    // An LZ5 copy reaching before the first pixel stops the engine; RLE8 ending in an empty
    // run never finishes there.
    EXPECT_FALSE(unpackLz5(Bytes{0x01, 0x02, 0x05}, 4).pixels);
    EXPECT_FALSE(unpackLz5(Bytes{0x01, 0x02, 0x05}, 4).failure.empty());
    EXPECT_FALSE(unpackRle8(Bytes{0x40}, 4).pixels);
    EXPECT_FALSE(unpackRle8(Bytes{0x40}, 4).failure.empty());
    // No data at all: no picture, and no failure either.
    const UnpackedSprite empty = unpackRle5({}, 4);
    EXPECT_FALSE(empty.pixels);
    EXPECT_TRUE(empty.failure.empty());
}

}  // namespace
}  // namespace tessivane
