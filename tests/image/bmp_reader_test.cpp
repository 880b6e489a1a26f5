/*
 * Builds BMP files in memory, decodes them with decodeBmp and compares the result with known
 * pixels. bmpFile writes the headers, masks and palette of a BmpLayout, and layOut supplies the
 * pixel rows of a small reference picture at a given depth. reference() makes the expected image
 * from the same indexAt and kCorners, so file and expectation change together. Other tests write
 * run-length codes, damaged files and short palettes by hand, and check which limit is reported
 * when a picture is too large.
 */
#include "image/bmp_reader.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/byte_fields.h"
#include "test_support.h"

namespace tessivane {
namespace {

using test::Bytes;

// Describes a file in fields that bmpFile writes without checking them, so a test can ask for
// contradictory or impossible values. Sizes and offsets are not fields: they are worked out from
// the bytes really present.
struct BmpLayout {
    std::uint32_t headerSize = 40;  // 12, 40, 108 or 124
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows from the top
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint32_t> masks;  // after a 40-byte header, inside larger ones
    Bytes pixels;                      // as the file stores them
};

Bytes bmpFile(const BmpLayout& s) {
    Bytes info;
    appendLe32(info, s.headerSize);
    // The 12-byte header stores 16-bit sizes and ends after the depth. Compression, masks and
    // palette count have no place in it, so those fields of the layout are not written.
    if (s.headerSize == 12) {
        appendLe16(info, static_cast<std::uint32_t>(s.width));
        appendLe16(info, static_cast<std::uint32_t>(s.height));
        appendLe16(info, 1);
        appendLe16(info, s.bitsPerPixel);
    } else {
        appendLe32(info, static_cast<std::uint32_t>(s.width));
        appendLe32(info, static_cast<std::uint32_t>(s.height));
        appendLe16(info, 1);
        appendLe16(info, s.bitsPerPixel);
        appendLe32(info, s.compression);
        appendLe32(info, static_cast<std::uint32_t>(s.pixels.size()));
        appendLe32(info, 2835);
        appendLe32(info, 2835);
        appendLe32(info, static_cast<std::uint32_t>(s.palette.size()));
        appendLe32(info, 0);
        // Larger headers hold the masks from byte 40 on: four are written, with 0 for those not
        // given, and zeros fill up to the stated size. After a smaller header only the masks in
        // the list follow, so an empty list adds no bytes.
        if (s.headerSize > 40) {
            for (std::size_t i = 0; i < 4; ++i)
                appendLe32(info, i < s.masks.size() ? s.masks[i] : 0);
            info.resize(s.headerSize, 0);
        } else {
            for (std::uint32_t m : s.masks) appendLe32(info, m);
        }
    }
    for (const Rgb& c : s.palette) {
        info.push_back(c.blue), info.push_back(c.green), info.push_back(c.red);
        // Palette entries take four bytes, the last one unused, but only three after the core
        // header.
        if (s.headerSize != 12) info.push_back(0);
    }
    Bytes file = {'B', 'M'};
    // The file header takes 14 bytes, so the pixels start at 14 plus everything in info: at byte
    // 54 for a 40-byte header with neither palette nor masks.
    appendLe32(file, static_cast<std::uint32_t>(14 + info.size() + s.pixels.size()));
    appendLe32(file, 0);
    appendLe32(file, static_cast<std::uint32_t>(14 + info.size()));
    return test::concat(test::concat(file, info), s.pixels);
}

// The reference picture: colour k = (x + 2y) mod 8 of the corners of the colour cube.
const Rgb kCorners[8] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                         {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr int kW = 5, kH = 3;
// x + 2y runs from 0 to 8 over the 5 by 3 picture, so all eight colours occur; the bottom right
// pixel wraps, (4 + 4) mod 8 = 0.
int indexAt(int x, int y) {
    return (x + 2 * y) % 8;
}

// Rows of the reference picture in the file's order, each padded to four bytes. `pixel` appends
// one pixel's bits (bits below 8) or bytes.
template <typename Pixel>
Bytes layOut(unsigned bitsPerPixel, bool topDown, Pixel pixel) {
    Bytes out;
    for (int r = 0; r < kH; ++r) {
        // In a bottom-up file the first stored row is the lowest one: r = 0 gives y = 2.
        const int y = topDown ? r : kH - 1 - r;
        Bytes row;
        std::uint32_t acc = 0;
        unsigned bits = 0;
        for (int x = 0; x < kW; ++x) {
            if (bitsPerPixel < 8) {
                // Earlier pixels move towards the high bits, so the leftmost pixel ends up in the
                // top bits of its byte.
                acc = (acc << bitsPerPixel) | pixel(x, y);
                bits += bitsPerPixel;
                if (bits == 8) row.push_back(static_cast<std::uint8_t>(acc)), acc = 0, bits = 0;
            } else {
                const std::uint32_t v = pixel(x, y);
                // Low byte first, so a 24-bit value with red on top is stored as blue, green, red.
                for (unsigned b = 0; b < bitsPerPixel / 8; ++b)
                    row.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
            }
        }
        // Moves a partly filled byte up to the high end: five 1-bit pixels shift by 3, and the
        // fifth 4-bit pixel by 4. Zeros then pad the row, for example from 3 to 4 bytes at 4 bits
        // and from 15 to 16 at 24 bits.
        if (bits) row.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
        while (row.size() % 4) row.push_back(0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// With two colours the index is taken mod 2, as the 1-bit case does, because its palette holds
// only the first two corners.
RasterImage reference(bool twoColors) {
    RasterImage image = *RasterImage::create(kW, kH, PixelFormat::screen);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb& c = kCorners[twoColors ? indexAt(x, y) % 2 : indexAt(x, y)];
            std::uint8_t* p = image.row(y) + 4 * x;
            p[0] = c.blue, p[1] = c.green, p[2] = c.red;
        }
    return image;
}

std::uint32_t packed(const Rgb& c, int rBits, int rShift, int gBits, int gShift, int bBits,
                     int bShift) {
    // Keeps the top bits of a channel. The corners use only 0 and 255, which become all zeros or
    // all ones (255 >> 3 = 31), so even 4 or 5 bits lose nothing and the decoded colours can be
    // compared exactly.
    auto part = [](std::uint8_t v, int bits, int shift) {
        return static_cast<std::uint32_t>(v >> (8 - bits)) << shift;
    };
    return part(c.red, rBits, rShift) | part(c.green, gBits, gShift) | part(c.blue, bBits, bShift);
}

TEST(BmpReader, ReadsEveryDepthInBothOrientations) {
    const std::vector<Rgb> palette8(kCorners, kCorners + 8);
    // The eight colours sit at 100 to 107 among filler entries, so a palette read from the wrong
    // place gives visibly wrong colours.
    std::vector<Rgb> palette256(256, Rgb{9, 9, 9});
    std::copy(kCorners, kCorners + 8, palette256.begin() + 100);

    struct Case {
        const char* name;
        std::uint32_t headerSize;
        std::uint16_t bpp;
        std::uint32_t compression;
        std::vector<Rgb> palette;
        std::vector<std::uint32_t> masks;
        std::function<std::uint32_t(int, int)> pixel;
        bool twoColors = false;
    };
    // Shifts in the pixel functions must agree with the masks beside them: 0xF800, 0x07E0 and
    // 0x001F are 5 bits at 11, 6 at 5 and 5 at 0. Without masks, 16 bits mean 5-5-5 with red at
    // 10, and the deeper formats have red at 16.
    const std::vector<Case> cases = {
        {"1-bit",
         40,
         1,
         0,
         {kCorners[0], kCorners[1]},
         {},
         [](int x, int y) { return indexAt(x, y) % 2; },
         true},
        {"4-bit", 40, 4, 0, palette8, {}, [](int x, int y) { return indexAt(x, y); }},
        {"8-bit", 40, 8, 0, palette256, {}, [](int x, int y) { return 100 + indexAt(x, y); }},
        {"8-bit core header",
         12,
         8,
         0,
         palette256,
         {},
         [](int x, int y) { return 100 + indexAt(x, y); }},
        {"16-bit 555",
         40,
         16,
         0,
         {},
         {},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 5, 10, 5, 5, 5, 0); }},
        {"16-bit 565 bitfields",
         40,
         16,
         3,
         {},
         {0xF800, 0x07E0, 0x001F},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 5, 11, 6, 5, 5, 0); }},
        {"24-bit",
         40,
         24,
         0,
         {},
         {},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 8, 16, 8, 8, 8, 0); }},
        {"24-bit core header",
         12,
         24,
         0,
         {},
         {},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 8, 16, 8, 8, 8, 0); }},
        {"32-bit",
         40,
         32,
         0,
         {},
         {},
         [](int x, int y) {
             // Fills the unused top byte, which must not change the decoded colour.
             return packed(kCorners[indexAt(x, y)], 8, 16, 8, 8, 8, 0) | 0xFF000000u;
         }},
        {"32-bit bitfields, red low",
         40,
         32,
         3,
         {},
         {0xFF, 0xFF00, 0xFF0000},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 8, 0, 8, 8, 8, 16); }},
        {"32-bit V5 header masks",
         124,
         32,
         3,
         {},
         {0xFF000000u, 0xFF0000, 0xFF00, 0xFF},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 8, 24, 8, 16, 8, 8); }},
        {"16-bit V4 header 444",
         108,
         16,
         3,
         {},
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         [](int x, int y) { return packed(kCorners[indexAt(x, y)], 4, 8, 4, 4, 4, 0); }},
    };
    for (const Case& c : cases) {
        for (bool topDown : {false, true}) {
            if (topDown && c.headerSize == 12) continue;  // the core header has no sign
            SCOPED_TRACE(::testing::Message()
                         << c.name << (topDown ? ", top-down" : ", bottom-up"));
            BmpLayout layout;
            layout.headerSize = c.headerSize;
            layout.width = kW;
            // The sign of the height alone tells the reader the row order, so it must match the
            // order that layOut is given.
            layout.height = topDown ? -kH : kH;
            layout.bitsPerPixel = c.bpp;
            layout.compression = c.compression;
            layout.palette = c.palette;
            layout.masks = c.masks;
            layout.pixels = layOut(c.bpp, topDown, c.pixel);
            auto image = decodeBmp(bmpFile(layout));
            ASSERT_TRUE(image);
            EXPECT_TRUE(test::samePixels(*image, reference(c.twoColors)));
        }
    }
}

TEST(BmpReader, RunLengthDataWithEscapes) {
    std::vector<Rgb> palette(16);
    // Red is ten times the index, at most 150, so dividing by ten gives back the index of a
    // decoded pixel.
    for (std::uint8_t i = 0; i < 16; ++i) palette[i] = {static_cast<std::uint8_t>(i * 10), 0, 0};
    auto indexOf = [](const RasterImage& image, int x, int y) {
        return redOf(image.pixelColor(x, y)) / 10;
    };

    BmpLayout rle8;
    rle8.width = 6, rle8.height = 3, rle8.bitsPerPixel = 8, rle8.compression = 1;
    rle8.palette = palette;
    rle8.pixels = {0x03, 0x05,                           // three of 5
                   0x00, 0x03, 0x01, 0x02, 0x03, 0x00,   // literal 1 2 3, padded
                   0x02, 0x09,                           // past the right edge: dropped
                   0x00, 0x00,                           // end of line
                   0x00, 0x02, 0x02, 0x01,               // delta: two right, one up
                   0x02, 0x07, 0x00, 0x01, 0x01, 0x04};  // two of 7, end of bitmap, ignored
    auto eight = decodeBmp(bmpFile(rle8));
    ASSERT_TRUE(eight);
    // The codes start at the bottom row, the last one here: 5 5 5 1 2 3 fills it. End of line
    // moves to x 0 of the middle row, and the delta of 2 and 1 goes on to x 2 of the top row,
    // where the two 7s land. Pixels passed over stay at index 0.
    const int expected8[3][6] = {{0, 0, 7, 7, 0, 0}, {0, 0, 0, 0, 0, 0}, {5, 5, 5, 1, 2, 3}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(indexOf(*eight, x, y), expected8[y][x]) << x << "," << y;

    BmpLayout rle4 = rle8;
    rle4.width = 5, rle4.height = 2, rle4.bitsPerPixel = 4, rle4.compression = 2;
    // At 4 bits a run alternates between the two halves of its byte, so five of 0x12 give 1 2 1 2
    // 1. The literal 3 4 5 takes one and a half bytes and the spare half is ignored.
    rle4.pixels = {0x05, 0x12, 0x00, 0x00,               // 1 2 1 2 1, end of line
                   0x00, 0x03, 0x34, 0x50, 0x00, 0x01};  // literal 3 4 5, end of bitmap
    auto four = decodeBmp(bmpFile(rle4));
    ASSERT_TRUE(four);
    const int expected4[2][5] = {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(indexOf(*four, x, y), expected4[y][x]) << x << "," << y;

    // Data that stops without an end-of-bitmap, or deltas far outside, stay inside the picture.
    rle8.pixels = {0x00, 0x02, 0xFF, 0xFF, 0x05, 0x01, 0x00};
    EXPECT_TRUE(decodeBmp(bmpFile(rle8)));
}

TEST(BmpReader, MalformedFilesCannotBeRead) {
    BmpLayout good;
    good.width = 2, good.height = 2, good.bitsPerPixel = 24;
    // Two pixels of 3 bytes pad to 8 per row, so two rows take exactly 16 bytes. One byte less is
    // refused below, although only padding is lost.
    good.pixels = Bytes(16, 0x80);
    // The unchanged file must decode, or the refusals below would not prove that each change is
    // the cause.
    ASSERT_TRUE(decodeBmp(bmpFile(good)));
    // Changes a copy, so each case differs from the good file only in its own way.
    auto with = [&](auto change) {
        BmpLayout s = good;
        change(s);
        return bmpFile(s);
    };
    Bytes badMagic = bmpFile(good);
    badMagic[0] = 'X';
    Bytes farOffset = bmpFile(good);
    // Bytes 10 to 13 hold the pixel offset; this makes it 65535 in a file of 70 bytes.
    farOffset[10] = 0xFF, farOffset[11] = 0xFF;
    Bytes shortPalette =
        with([](BmpLayout& s) { s.bitsPerPixel = 8, s.palette.assign(256, Rgb{}); });
    // Leaves 100 of the 1024 palette bytes, and no pixels.
    shortPalette.resize(14 + 40 + 100);
    // No masks are listed and the pixels are dropped, so the file ends right after the header,
    // where the masks would have to be.
    Bytes shortMasks =
        with([](BmpLayout& s) { s.bitsPerPixel = 32, s.compression = 3, s.pixels.clear(); });
    // In the 512 MiB case both sides are within 65535, so only the total can refuse it: 65535 * 3
    // pads to 196608 bytes a row, and 4096 rows make 768 MiB. INT_MIN has no positive counterpart
    // in an int, so it also tests how the height loses its sign.
    const struct {
        const char* name;
        Bytes file;
        std::string_view limit = {};  // the limit a message names; none for damage
    } cases[] = {
        {"too short", Bytes{'B', 'M', 0, 0}},
        {"wrong magic", badMagic},
        {"unknown header size", with([](BmpLayout& s) { s.headerSize = 20; })},
        {"2 bits per pixel", with([](BmpLayout& s) { s.bitsPerPixel = 2; })},
        {"RLE8 on 4 bits", with([](BmpLayout& s) { s.bitsPerPixel = 4, s.compression = 1; })},
        {"JPEG inside", with([](BmpLayout& s) { s.compression = 4; })},
        {"width 0", with([](BmpLayout& s) { s.width = 0; })},
        {"height 0", with([](BmpLayout& s) { s.height = 0; })},
        {"negative width", with([](BmpLayout& s) { s.width = -2; })},
        {"wider than 65535", with([](BmpLayout& s) { s.width = 65536; }),
         "wider than 65535 pixels"},
        {"taller than 65535", with([](BmpLayout& s) { s.height = -65536; }),
         "taller than 65535 pixels"},
        {"24 bits over 512 MiB", with([](BmpLayout& s) { s.width = 65535, s.height = 4096; }),
         "more than 512 MiB"},
        {"smallest height", with([](BmpLayout& s) { s.height = INT_MIN; }),
         "taller than 65535 pixels"},
        {"pixels cut short", with([](BmpLayout& s) { s.pixels.resize(15); })},
        {"pixel offset past the end", farOffset},
        {"palette cut short", shortPalette},
        {"bitfields without masks", shortMasks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string_view limit;
        EXPECT_FALSE(decodeBmp(c.file, &limit));
        // For plain damage the limit has to stay empty, so a caller can tell a broken file from
        // one that is too large.
        EXPECT_EQ(limit, c.limit);
    }
}

// A core-header file with a short palette: the pixel offset says where the palette ends.
TEST(BmpReader, CorePaletteEndsWhereThePixelsStart) {
    BmpLayout layout;
    layout.headerSize = 12;
    layout.width = 2, layout.height = 1, layout.bitsPerPixel = 8;
    layout.palette = {{1, 2, 3}, {4, 5, 6}};
    // Two entries of 3 bytes put the pixels at 14 + 12 + 6 = 32. Index 3 lies past both entries;
    // reading on for more colours would take these pixel bytes as palette.
    layout.pixels = {1, 3, 0, 0};
    auto image = decodeBmp(bmpFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(0, 0), makeSplitColor(4, 5, 6));
    EXPECT_EQ(image->pixelColor(1, 0), 0u);  // beyond the stored entries: black, not pixel bytes
}

TEST(BmpReader, PalettedFilesKeepTheirIndices) {
    BmpLayout layout;
    layout.width = 3, layout.height = 1, layout.bitsPerPixel = 8;
    layout.palette = {{1, 2, 3}, {4, 5, 6}};  // a short palette: other indices are black
    // Three indices and one padding byte. The 200 is far beyond the two entries stored and must
    // decode as black instead of failing.
    layout.pixels = {1, 0, 200, 0};
    auto image = decodeBmp(bmpFile(layout));
    ASSERT_TRUE(image);
    // The image keeps indices and palette instead of being turned into full colours, and
    // pixelColor looks each colour up.
    EXPECT_EQ(image->pixelFormat(), PixelFormat::indexed8);
    EXPECT_EQ(image->pixelColor(0, 0), makeSplitColor(4, 5, 6));
    EXPECT_EQ(image->pixelColor(1, 0), makeSplitColor(1, 2, 3));
    EXPECT_EQ(image->pixelColor(2, 0), 0u);
}

}  // namespace
}  // namespace tessivane
