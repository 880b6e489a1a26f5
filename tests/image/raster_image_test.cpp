/*
 * Writes raw bytes and palette entries into small pictures and reads them back through pixelColor,
 * which fixes the bit and byte order of the layouts tested. It also checks which sizes create
 * refuses, and that a picture without rows counts as empty.
 */
#include "image/raster_image.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(RasterImage, PixelColorLooksUpEveryFormat) {
    auto one = RasterImage::create(9, 1, PixelFormat::indexed1);
    ASSERT_TRUE(one);
    one->palette()[1] = {1, 2, 3};
    one->row(0)[1] = 0x80;  // pixel 8 is the high bit of the second byte
    EXPECT_EQ(one->pixelColor(8, 0), makeSplitColor(1, 2, 3));
    EXPECT_EQ(one->pixelColor(7, 0), 0u);

    auto four = RasterImage::create(3, 1, PixelFormat::indexed4);
    ASSERT_TRUE(four);
    four->palette()[1] = {10, 0, 0};
    four->palette()[3] = {0, 0, 30};
    // The high half of a byte is the left pixel: 0x13 holds indices 1 and 3, and 0x30 starts with
    // index 3 for the third pixel.
    four->row(0)[0] = 0x13;
    four->row(0)[1] = 0x30;
    EXPECT_EQ(four->pixelColor(0, 0), 10u);
    EXPECT_EQ(four->pixelColor(1, 0), 30u << 16);
    EXPECT_EQ(four->pixelColor(2, 0), 30u << 16);

    auto rgb = RasterImage::create(2, 2, PixelFormat::rgb24);
    ASSERT_TRUE(rgb);
    // Pixels take three bytes here, so this is the pixel at (1, 1).
    std::uint8_t* p = rgb->row(1) + 3;
    p[0] = 30, p[1] = 20, p[2] = 10;  // blue, green, red
    EXPECT_EQ(rgb->pixelColor(1, 1), 10u + 20u * 256 + 30u * 65536);

    auto screen = RasterImage::create(1, 1, PixelFormat::screen);
    ASSERT_TRUE(screen);
    screen->row(0)[0] = 0xFF;  // blue
    EXPECT_EQ(screen->pixelColor(0, 0), 0x00FF0000u);
}

TEST(RasterImage, EqualPaletteColorsGiveEqualPixels) {
    auto image = RasterImage::create(2, 1, PixelFormat::indexed8);
    ASSERT_TRUE(image);
    // Two indices share one colour; pixelColor must compare by colour, not by index.
    image->palette()[4] = image->palette()[9] = {255, 0, 255};
    image->row(0)[0] = 4;
    image->row(0)[1] = 9;
    EXPECT_EQ(image->pixelColor(0, 0), image->pixelColor(1, 0));
    EXPECT_EQ(image->pixelColor(0, 0), 0x00FF00FFu);
}

TEST(RasterImage, RefusesSizesBeyondTheLimits) {
    EXPECT_FALSE(RasterImage::create(-1, 5, PixelFormat::indexed8));
    EXPECT_FALSE(RasterImage::create(RasterImage::kMaxSide + 1, 1, PixelFormat::indexed8));
    EXPECT_FALSE(RasterImage::create(16384, 16384, PixelFormat::screen));  // 1 GiB
    // A height of 0 is accepted but the width is dropped too, so the result reports 0 and not 7.
    auto empty = RasterImage::create(7, 0, PixelFormat::rgb24);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(empty->width(), 0);
}

}  // namespace
}  // namespace tessivane
