/*
 * Encodes small PNGs in memory with libpng and decodes them with decodePng, checking the pixel
 * format chosen, the stored colours and alpha, and the refusal of damaged or oversized input. One
 * test goes through the file loader to tie the decoder to its extension. The last test compares
 * adler32Sum with zlib's own function, which serves as the reference.
 */
#include "image/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "image/picture_loader.h"
#include "test_support.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/cut_png.h"

namespace tessivane {
namespace {

// A PNG of `width` x `height` in libpng's `format` from pixels laid out in that format.
test::Bytes encodePng(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                      const test::Bytes& pixels, const test::Bytes& colormap = {},
                      unsigned colormapEntries = 0) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = format;
    png.colormap_entries = colormapEntries;
    png_alloc_size_t size = 0;
    const void* map = colormap.empty() ? nullptr : colormap.data();
    // With a null buffer libpng just reports the size needed; the second call writes into a buffer
    // of that size and sets size to the bytes written. A failure of either call returns empty
    // bytes, which callers can check for. The row stride of 0 means tightly packed rows.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, map)) return {};
    test::Bytes out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, map)) return {};
    out.resize(size);
    return out;
}

TEST(PngReader, TransparencyDecidesTheFormat) {
    struct Case {
        const char* name;
        test::Bytes png;
        PixelFormat format;
        std::uint8_t alphaOfSecond;  // of pixel (1, 0); 255 when the format has none
    } cases[] = {
        {"RGBA", encodePng(PNG_FORMAT_RGBA, 2, 1, {10, 20, 30, 255, 40, 50, 60, 7}),
         PixelFormat::rgba32, 7},
        {"RGB", encodePng(PNG_FORMAT_RGB, 2, 1, {10, 20, 30, 40, 50, 60}), PixelFormat::rgb24, 255},
        {"grey and alpha", encodePng(PNG_FORMAT_GA, 2, 1, {10, 255, 40, 0}), PixelFormat::rgba32,
         0},
        // A palette with a tRNS chunk: the second entry fully transparent.
        {"palette with tRNS",
         encodePng(PNG_FORMAT_RGBA_COLORMAP, 2, 1, {0, 1}, {10, 20, 30, 255, 40, 50, 60, 0}, 2),
         PixelFormat::rgba32, 0},
        {"palette without tRNS",
         encodePng(PNG_FORMAT_RGB_COLORMAP, 2, 1, {0, 1}, {10, 20, 30, 40, 50, 60}, 2),
         PixelFormat::rgb24, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.png.empty());
        const auto image = decodePng(c.png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelFormat(), c.format);
        ASSERT_EQ(image->width(), 2);
        ASSERT_EQ(image->height(), 1);
        // A grey sample fills all three channels, so 10 reads back as (10, 10, 10).
        const bool grey = std::string(c.name) == "grey and alpha";
        EXPECT_EQ(image->pixelColor(0, 0),
                  grey ? makeSplitColor(10, 10, 10) : makeSplitColor(10, 20, 30));
        // With four bytes a pixel, alpha is the last byte of each: offset 3 for the first pixel
        // and 7 for the second.
        if (c.format == PixelFormat::rgba32) {
            EXPECT_EQ(image->row(0)[3], 255);
            EXPECT_EQ(image->row(0)[7], c.alphaOfSecond);
        }
        // The colour of a fully transparent pixel is left unchecked.
        if (c.alphaOfSecond != 0) {
            // Colours are stored as drawn, not multiplied by their alpha.
            EXPECT_EQ(image->pixelColor(1, 0),
                      grey ? makeSplitColor(40, 40, 40) : makeSplitColor(40, 50, 60));
        }
    }
}

TEST(PngReader, DamagedFilesAreRefused) {
    test::Bytes rows(4 * 16 * 16);
    // The bytes step by 7 and wrap at 256, so the data varies from pixel to pixel.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7);
    const test::Bytes good = encodePng(PNG_FORMAT_RGBA, 16, 16, rows);
    ASSERT_TRUE(decodePng(good));

    test::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    EXPECT_FALSE(decodePng(cut)) << "cut in its data";
    test::Bytes badCrc = good;
    // The header chunk's checksum takes bytes 29 to 32: 8 of signature, 4 of length, 4 of type and
    // 13 of data come before it. Flipping byte 30 spoils the checksum and leaves the header fields
    // as they were.
    badCrc[30] ^= 0xFF;  // inside the header chunk
    EXPECT_FALSE(decodePng(badCrc)) << "header checksum wrong";
    // Half of the 8-byte PNG signature, then no bytes at all.
    EXPECT_FALSE(decodePng(test::Bytes{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(decodePng({}));
}

// Refused from the chunks alone: a cut PNG claiming 512 MiB is not inflated into 512 MiB first.
TEST(PngReader, HugeClaimsAreRefusedBeforeTheirMemory) {
    // A square of 11585 pixels a side at 4 bytes each takes 536,848,900 bytes, just under the
    // 536,870,912 of 512 MiB.
    const test::Bytes cut = test::cutPngOfZeros(11585, 500);
    // The reset comes after the input is built, so that the input's own allocations do not count
    // towards the 1 MiB allowed below.
    test::resetLargestAllocation();
    EXPECT_FALSE(decodePng(cut));
    EXPECT_LT(test::largestAllocation(), 1u << 20);

    // One pixel over the widest side. The last check of this test decodes 65535 x 1, which pins
    // the boundary from both sides.
    const test::Bytes wide = encodePng(PNG_FORMAT_RGBA, 65536, 1, test::Bytes(4 * 65536, 9));
    ASSERT_FALSE(wide.empty());
    std::string_view limit;
    EXPECT_FALSE(decodePng(wide, &limit));
    EXPECT_EQ(limit, "wider than 65535 pixels");
    EXPECT_TRUE(decodePng(encodePng(PNG_FORMAT_RGBA, 65535, 1, test::Bytes(4 * 65535, 9))));
}

TEST(PngReader, TheLoaderReadsPngByItsExtension) {
    test::TempDir dir;
    // The single pixel has alpha 0, so the loader must deliver a fully transparent picture like
    // any other and keep its alpha.
    const test::Bytes png = encodePng(PNG_FORMAT_RGBA, 1, 1, {1, 2, 3, 0});
    for (const char* name : {"strip.png", "STRIP.PNG"}) {
        test::writeBytes(dir.file(name), png);
        const PictureDelivery d = loadPictureFile(dir.file(name));
        ASSERT_TRUE(d.delivered && d.picture) << name;
        EXPECT_EQ(d.picture->pixelFormat(), PixelFormat::rgba32);
        EXPECT_EQ(d.picture->row(0)[3], 0);
    }
}

}  // namespace
}  // namespace tessivane

namespace tessivane {
namespace {

// The fast checksum against zlib's: sizes about the 32-byte steps and the 5536-byte rounds, a
// start other than 1, and bytes of 255, which bring the sums nearest to overflowing.
TEST(PngCodec, Adler32SumIsZlibs) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(21);
    std::vector<std::uint8_t> noise(200000), full(1 << 20, 255);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    // 11072 is two full rounds of 5536. The second start value keeps both 16-bit halves below
    // 65521, the Adler-32 modulus: the remainder goes in the high half and 7 in the low one.
    for (const std::size_t size : {0, 1, 31, 32, 33, 5535, 5536, 5537, 11072, 200000})
        for (const std::uint32_t start : {1u, 0x12345678u % 65521u * 65536u + 7u}) {
            SCOPED_TRACE(std::to_string(size) + " from " + std::to_string(start));
            EXPECT_EQ(adler32Sum(start, noise.data(), size), adler32_z(start, noise.data(), size));
        }
    // Both halves of 0xFFF0FFF0 are 65520, the largest value a sum reduced modulo 65521 can have.
    EXPECT_EQ(adler32Sum(0xFFF0FFF0u, full.data(), full.size()),
              adler32_z(0xFFF0FFF0u, full.data(), full.size()));
}

}  // namespace
}  // namespace tessivane
