/*
 * Checks PCX encoding in three ways: random pictures go through encodePcx and back through
 * decodePcx, single bytes of a file are read at fixed offsets, and impossible requests must yield
 * nothing. The offsets matter because a round trip alone would not notice a mistake the encoder
 * and decoder share. Pcx8Encoder, fed one row at a time, is then held to the bytes encodePcx gives
 * for the same picture.
 */
#include "image/pcx_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "image/pcx_reader.h"
#include "test_support.h"

namespace tessivane {
namespace {

// Random pixels with the colours the format can hold; mostly runs, with noise mixed in, so both
// packed forms appear.
RasterImage randomPicture(std::int32_t width, std::int32_t height, PixelFormat format,
                          std::mt19937& random) {
    RasterImage image = *RasterImage::create(width, height, format);
    // The low two bits stay clear so that a colour survives the 6-bit palette behind marker 10:
    // 252 is stored as 63 and read back as 63 * 4 = 252, while 253 would come back changed.
    for (auto& entry : image.palette())
        entry = {static_cast<std::uint8_t>(random() & 0xFC),
                 static_cast<std::uint8_t>(random() & 0xFC),
                 static_cast<std::uint8_t>(random() & 0xFC)};
    std::uint8_t value = 0;
    // A byte repeats its predecessor unless a one in eight draw replaces it, so runs average about
    // eight bytes.
    for (auto& b : image.bytes()) {
        if (random() % 8 == 0) value = static_cast<std::uint8_t>(random());
        b = value;
    }
    return image;
}

TEST(PcxWriter, EveryLayoutReadsBackWithTheSamePixels) {
    struct Case {
        PixelFormat format;
        PcxLayoutKind layout;
        // Differs from `format` where the file keeps only three colour planes: screen and rgba32
        // pictures come back as rgb24.
        PixelFormat readsAs;
        std::uint8_t marker;
    } cases[] = {
        {PixelFormat::indexed8, PcxLayoutKind::automatic, PixelFormat::indexed8, 12},
        {PixelFormat::indexed8, PcxLayoutKind::bits8, PixelFormat::indexed8, 10},
        {PixelFormat::indexed1, PcxLayoutKind::automatic, PixelFormat::indexed1, 12},
        {PixelFormat::indexed4, PcxLayoutKind::bits4, PixelFormat::indexed4, 12},
        {PixelFormat::indexed4, PcxLayoutKind::bits1planes4, PixelFormat::indexed4, 12},
        {PixelFormat::rgb24, PcxLayoutKind::automatic, PixelFormat::rgb24, 12},
        {PixelFormat::screen, PcxLayoutKind::bits8planes3, PixelFormat::rgb24, 12},
        {PixelFormat::rgba32, PcxLayoutKind::automatic, PixelFormat::rgb24, 12},
    };
    std::mt19937 random(3);
    // At 8 bits, width 17 takes 17 bytes a line, or 18 when rounded to even, so the reader has to
    // drop a padding byte. Widths 130 and 301 leave room for runs beyond 63, the most one count
    // byte holds.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {17, 5}, {130, 9}, {301, 3}};
    for (const Case& c : cases) {
        for (auto [w, h] : sizes) {
            for (bool even : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "format " << static_cast<int>(c.format)
                                                  << " layout " << static_cast<int>(c.layout) << " "
                                                  << w << "x" << h << (even ? " even" : " odd"));
                const RasterImage original = randomPicture(w, h, c.format, random);
                PcxWriteOptions options;
                options.layout = c.layout;
                options.paletteMarker = c.marker;
                options.evenLineBytes = even;
                auto bytes = encodePcx(original, options);
                ASSERT_TRUE(bytes);
                auto decoded = decodePcx(*bytes);
                ASSERT_TRUE(decoded);
                EXPECT_EQ(decoded->pixelFormat(), c.readsAs);
                EXPECT_TRUE(test::samePixels(original, *decoded));
            }
        }
    }
}

TEST(PcxWriter, EightBitFilesAreWhatFontsNeed) {
    auto image = RasterImage::create(5, 2, PixelFormat::indexed8);
    image->palette()[255] = {1, 2, 3};
    auto bytes = encodePcx(*image);
    ASSERT_TRUE(bytes);
    const test::Bytes& b = *bytes;
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[3], 8);
    EXPECT_EQ(b[65], 1);
    EXPECT_EQ(b[66] | b[67] << 8, 6);  // rounded up to even
    // A 128-byte header, then at the end the marker and 256 colours of 3 bytes: 1 + 768 = 769.
    // Asserted first, since the index below would wrap around on a shorter file.
    ASSERT_GE(b.size(), 128u + 769);
    EXPECT_EQ(b[b.size() - 769], 12);
    EXPECT_EQ(test::Bytes(b.end() - 3, b.end()), (test::Bytes{1, 2, 3}));
}

TEST(PcxWriter, RefusesLayoutsThatDoNotFit) {
    auto eight = RasterImage::create(4, 4, PixelFormat::indexed8);
    PcxWriteOptions options;
    options.layout = PcxLayoutKind::bits1planes4;
    EXPECT_FALSE(encodePcx(*eight, options));
    EXPECT_FALSE(encodePcx(RasterImage{}));
    // Back to the defaults, so only the position can cause the refusal: four columns from 65535
    // end at 65538, beyond a 16-bit coordinate.
    options = {};
    options.xmin = 65535;
    EXPECT_FALSE(encodePcx(*eight, options));
}

// Row by row, the same file as the whole picture gives, at odd and even widths.
TEST(PcxWriter, TheRowEncoderWritesWhatEncodePcxWrites) {
    std::mt19937 random(3);
    for (const std::int32_t width : {1, 7, 64, 301}) {
        RasterImage image = *RasterImage::create(width, 5, PixelFormat::indexed8);
        // Gives 0, 70, 140 or 210. Few values make equal neighbours common, and 210 is above 0xC0,
        // so even a lone one needs a count byte before it.
        for (std::uint8_t& byte : image.bytes())
            byte = static_cast<std::uint8_t>(random() % 4 * 70);
        for (int i = 0; i < 256; ++i)
            image.palette()[i] = {std::uint8_t(i), 1, std::uint8_t(255 - i)};
        Pcx8Encoder encoder(width, 5);
        ASSERT_TRUE(encoder.ok());
        for (std::int32_t y = 0; y < 5; ++y) encoder.addRow(image.row(y));
        EXPECT_EQ(encoder.finish(image.palette()), encodePcx(image)) << width;
    }
    // Lines hold an even number of bytes in 16 bits.
    EXPECT_TRUE(Pcx8Encoder::fits(65534, 65535));
    // 65535 would round up to 65536 bytes a line, one more than 16 bits hold.
    EXPECT_FALSE(Pcx8Encoder::fits(65535, 1));
    EXPECT_FALSE(Pcx8Encoder::fits(1, 65536));
    // One row of the two promised, so finish must give no file.
    Pcx8Encoder unfinished(4, 2);
    unfinished.addRow(std::vector<std::uint8_t>(4).data());
    EXPECT_FALSE(unfinished.finish(std::vector<Rgb>(256)));
}

}  // namespace
}  // namespace tessivane
