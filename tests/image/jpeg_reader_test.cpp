#include "image/jpeg_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "image/picture_loader.h"
#include "test_support.h"
#include "tests/support/fixtures.h"

namespace tessivane {
namespace {

// The fixtures are four 8 x 8 blocks (red, green / blue, white) saved by ImageMagick; the
// expected colours are what ImageMagick reads back, compared within JPEG's rounding.
void expectNear(SplitColor actual, SplitColor expected, int x, int y) {
    const int tolerance = 6;
    EXPECT_LE(std::abs(redOf(actual) - redOf(expected)), tolerance) << x << "," << y;
    EXPECT_LE(std::abs(greenOf(actual) - greenOf(expected)), tolerance) << x << "," << y;
    EXPECT_LE(std::abs(blueOf(actual) - blueOf(expected)), tolerance) << x << "," << y;
}

TEST(JpegReader, DecodesColorGreyAndCmyk) {
    struct Case {
        const char* file;
        SplitColor blocks[4];
    } cases[] = {
        {"blocks.jpg", {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}},
        {"blocks-cmyk.jpg", {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}},
        {"blocks-gray.jpg", {0x363636, 0xB6B6B6, 0x121212, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = loadPictureFile(test::fixture(c.file)).picture;
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), 16);
        ASSERT_EQ(image->height(), 16);
        const int at[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
        for (int i = 0; i < 4; ++i)
            expectNear(image->pixelColor(at[i][0], at[i][1]), c.blocks[i], at[i][0], at[i][1]);
    }
}

TEST(JpegReader, DamagedDataNeverEndsTheProcess) {
    const test::Bytes good = test::fixtureBytes("blocks.jpg");
    ASSERT_GT(good.size(), 200u);
    test::Bytes header = good;
    header.resize(20);
    test::Bytes noise(300);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    test::Bytes fakeStart = {0xFF, 0xD8, 0xFF};
    fakeStart.insert(fakeStart.end(), noise.begin(), noise.end());
    for (const test::Bytes& bytes : {header, noise, fakeStart, test::Bytes{}})
        EXPECT_FALSE(decodeJpeg(bytes));

    // Cut inside the compressed data: the library fills in what is missing.
    test::Bytes cut = good;
    cut.resize(good.size() - 60);
    decodeJpeg(cut);

    // A frame header claiming 60000 x 60000 is refused before anything is decoded.
    test::Bytes huge = good;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC1)) {
            huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
            break;
        }
    EXPECT_FALSE(decodeJpeg(huge));
}

// A progressive picture's coefficients are held whole: beyond the library's memory the header
// is refused with that limit named, where it used to be "does not decode".
TEST(JpegReader, AProgressiveHeaderBeyondTheLibrarysMemoryNamesTheLimit) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = cinfo.image_height = 16;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(16 * 3, 90);
    while (cinfo.next_scanline < 16) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    test::Bytes jpeg(data, data + size);
    std::free(data);
    jpeg_destroy_compress(&cinfo);
    ASSERT_TRUE(decodeJpeg(jpeg));

    std::size_t at = 2;
    while (at + 9 < jpeg.size() && jpeg[at + 1] != 0xC2)
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    ASSERT_LT(at + 9, jpeg.size());
    jpeg[at + 5] = jpeg[at + 7] = 13000 >> 8;  // 13000 x 13000: about 1 GB of coefficients
    jpeg[at + 6] = jpeg[at + 8] = 13000 & 0xFF;
    std::string_view limit;
    EXPECT_FALSE(decodeJpeg(jpeg, &limit));
    EXPECT_EQ(limit, "a progressive JPEG that needs more than 256 MiB to decode");
}

}  // namespace
}  // namespace tessivane
