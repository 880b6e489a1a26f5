/*
 * Builds icon files byte by byte, with bitmap or PNG entries, and checks the picture decoded from
 * them. An entry builder makes the image data, and icoFile puts the directory in front of it. The
 * tests cover which entry is chosen, how alpha and the mask turn into white, and how a damaged
 * entry gives way to a good one. Files with no usable entry must give no picture.
 */
#include "image/ico_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include "base/byte_fields.h"
#include "test_support.h"

namespace tessivane {
namespace {

using test::Bytes;

constexpr SplitColor kWhite = 0x00FFFFFF;

// An icon bitmap of size x size: the colour rows and the AND mask, both bottom-up.
// `colour` gives B, G, R, A for 32 bits or a palette index for 4 bits; `masked` the mask bit.
template <typename Color, typename Masked>
Bytes dibEntry(int size, unsigned bpp, const std::vector<Rgb>& palette, Color color,
               Masked masked) {
    Bytes b;
    appendLe32(b, 40);
    appendLe32(b, static_cast<std::uint32_t>(size));
    // An icon's bitmap header counts colour rows and mask rows together, so a 16 x 16 icon states
    // a height of 32.
    appendLe32(b, static_cast<std::uint32_t>(size * 2));
    appendLe16(b, 1);
    appendLe16(b, bpp);
    // Compression, image size and the two resolutions; zero compression means plain rows.
    for (int i = 0; i < 4; ++i) appendLe32(b, 0);
    appendLe32(b, static_cast<std::uint32_t>(palette.size()));  // colours used
    appendLe32(b, 0);
    for (const Rgb& c : palette)
        b.push_back(c.blue), b.push_back(c.green), b.push_back(c.red), b.push_back(0);
    for (int y = size - 1; y >= 0; --y) {
        Bytes row;
        for (int x = 0; x < size; ++x) {
            const std::uint32_t v = color(x, y);
            // Written low byte first, a 32-bit value puts blue in its lowest byte and alpha in its
            // highest. Any other depth is packed as 4 bits: an even x starts a byte with its high
            // half and the next x fills the low half, so indexes 1 and 2 give 0x12.
            if (bpp == 32) {
                appendLe32(row, v);
            } else if (x % 2 == 0) {
                row.push_back(static_cast<std::uint8_t>(v << 4));
            } else {
                row.back() |= static_cast<std::uint8_t>(v);
            }
        }
        while (row.size() % 4) row.push_back(0);
        b.insert(b.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        // Mask rows hold one bit per pixel, leftmost in the top bit, rounded up to 4 bytes: 8
        // pixels need one byte but take four. A set bit marks a pixel that is not drawn.
        Bytes row((static_cast<std::size_t>(size) + 31) / 32 * 4, 0);
        for (int x = 0; x < size; ++x)
            if (masked(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// Here the callback's lowest byte is red, unlike the blue of dibEntry, so 0xFF0000FF is opaque
// red.
Bytes pngEntry(int size, const std::function<std::uint32_t(int, int)>& rgba) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int k = 0; k < 4; ++k)
                pixels.push_back(static_cast<std::uint8_t>(rgba(x, y) >> (8 * k)));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // With no buffer, libpng only works out the size needed; the second call then writes into a
    // buffer of that size.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &bytes, 0, pixels.data(), 0, nullptr));
    Bytes out(bytes);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &bytes, 0, pixels.data(), 0, nullptr));
    return out;
}

// The size and depth go into the directory only. They are not taken from the data, so a caller
// must keep the two in step.
struct IconEntry {
    int size;
    unsigned bpp;
    Bytes data;
};

Bytes icoFile(const std::vector<IconEntry>& entries) {
    Bytes b;
    appendLe16(b, 0);
    appendLe16(b, 1);
    appendLe16(b, static_cast<std::uint32_t>(entries.size()));
    // Image data starts after the 6-byte header and 16 bytes per entry, so at 38 for two entries.
    // Each offset adds the sizes before it, which holds only because the data is appended in the
    // same order.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        // One byte cannot hold 256, so the format writes that side as 0.
        b.push_back(static_cast<std::uint8_t>(e.size == 256 ? 0 : e.size));
        b.push_back(static_cast<std::uint8_t>(e.size == 256 ? 0 : e.size));
        b.push_back(0), b.push_back(0);
        appendLe16(b, 1);
        appendLe16(b, e.bpp);
        appendLe32(b, static_cast<std::uint32_t>(e.data.size()));
        appendLe32(b, offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const IconEntry& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
    return b;
}

// Index 1 is red and 2 is blue. Only three colours are stored, and the header's count of colours
// used says so.
const std::vector<Rgb> kPalette16 = {{0, 0, 0}, {200, 0, 0}, {0, 0, 200}};

// 4-bit, 8 x 8: left half red, right half blue, the top two rows masked out.
Bytes smallMasked() {
    return dibEntry(
        8, 4, kPalette16, [](int x, int) { return x < 4 ? 1u : 2u; },
        [](int, int y) { return y < 2; });
}

TEST(IcoReader, LargestEntryWinsAndMaskedPartsAreWhite) {
    // 32-bit, 16 x 16, green; alpha 0 in the top-left quarter, 128 on row 15, opaque elsewhere.
    Bytes big = dibEntry(
        16, 32, {},
        [](int x, int y) -> std::uint32_t {
            // The mask below hides nothing, so white in the top-left quarter can come only from
            // alpha.
            const std::uint32_t alpha = (x < 8 && y < 8) ? 0 : y == 15 ? 128 : 255;
            return (alpha << 24) | (200u << 8);
        },
        [](int, int) { return false; });
    // The small entry stands first, so taking the first one would fail the size checks.
    auto image = decodeIco(icoFile({{8, 4, smallMasked()}, {16, 32, big}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelFormat(), PixelFormat::screen);
    EXPECT_EQ(image->width(), 16);
    EXPECT_EQ(image->height(), 16);
    EXPECT_EQ(image->pixelColor(3, 3), kWhite);
    EXPECT_EQ(image->pixelColor(12, 3), makeSplitColor(0, 200, 0));
    // Alpha 128 leaves 127 parts of 255 white: red and blue become 127, and green (200 * 128 + 255
    // * 127) / 255 = 227.
    EXPECT_EQ(image->pixelColor(5, 15), makeSplitColor(127, 227, 127));  // half over white
}

TEST(IcoReader, BitmapMaskDecidesWithoutAlpha) {
    auto image = decodeIco(icoFile({{8, 4, smallMasked()}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 8);
    // Rows 0 and 1 are masked and row 2 is not, so a mask read upside down would fail here.
    EXPECT_EQ(image->pixelColor(1, 0), kWhite);
    EXPECT_EQ(image->pixelColor(6, 1), kWhite);
    EXPECT_EQ(image->pixelColor(1, 2), makeSplitColor(200, 0, 0));
    EXPECT_EQ(image->pixelColor(6, 7), makeSplitColor(0, 0, 200));

    // A 32-bit entry whose alpha channel is all zero is drawn through its mask instead.
    Bytes noAlpha = dibEntry(
        4, 32, {}, [](int, int) { return 0x000000FFu; }, [](int x, int) { return x == 0; });
    // Taken at its word, zero alpha would make the whole entry white. Only column 0 is masked, so
    // column 1 must show its blue.
    image = decodeIco(icoFile({{4, 32, noAlpha}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(0, 2), kWhite);
    EXPECT_EQ(image->pixelColor(1, 2), makeSplitColor(0, 0, 255));
}

TEST(IcoReader, PngEntriesAreBlendedOverWhite) {
    Bytes png = pngEntry(
        32, [](int x, int) -> std::uint32_t { return x < 16 ? 0x00000000u : 0xFF0000FFu; });
    auto image = decodeIco(icoFile({{8, 4, smallMasked()}, {32, 32, png}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 32);
    EXPECT_EQ(image->pixelColor(2, 9), kWhite);
    EXPECT_EQ(image->pixelColor(20, 9), makeSplitColor(255, 0, 0));
}

TEST(IcoReader, DamagedIconsFallBackOrFail) {
    Bytes brokenPng = pngEntry(32, [](int, int) { return 0xFFFFFFFFu; });
    // The PNG signature and header chunk take 33 bytes, so the entry still looks like a PNG but
    // its pixels are gone.
    brokenPng.resize(40);
    // The damaged large entry gives way to the small good one.
    auto image = decodeIco(icoFile({{32, 32, brokenPng}, {8, 4, smallMasked()}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 8);

    Bytes cut = icoFile({{8, 4, smallMasked()}});
    // Keeps the header and the directory entry but only 30 of the bitmap header's 40 bytes.
    cut.resize(6 + 16 + 30);
    Bytes wrongType = icoFile({{8, 4, smallMasked()}});
    // Byte 2 is the low byte of the file type, which is 1 for icons.
    wrongType[2] = 7;
    // The four-byte file stops before the entry count, the lone broken PNG has no other entry to
    // fall back on, and the last file has an empty directory.
    const Bytes cases[] = {
        Bytes{}, Bytes{0, 0, 1, 0}, cut, wrongType, icoFile({{32, 32, brokenPng}}), icoFile({})};
    for (const Bytes& file : cases) EXPECT_FALSE(decodeIco(file));
}

}  // namespace
}  // namespace tessivane
