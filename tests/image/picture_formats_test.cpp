#include "image/picture_formats.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"
#include "test_support.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/fixtures.h"

namespace tessivane {
namespace {

using test::Bytes;

// An 8-bit strip of `height` rows, each row its own colour, so no run crosses a row.
Bytes pcxStrip(std::int32_t width, std::int32_t height) {
    auto image = RasterImage::create(width, height, PixelFormat::indexed8);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            image->row(y)[x] = static_cast<std::uint8_t>(y + x);
    for (int i = 0; i < 256; ++i) image->palette()[i] = {std::uint8_t(i), 0, 0};
    return *encodePcx(*image);
}

Bytes pngOf(const RasterImage& image) {
    test::TempDir dir;
    std::FILE* file = std::fopen(dir.file("p.png").c_str(), "wb");
    EXPECT_EQ(encodePng(image, file), "");
    std::fclose(file);
    return test::readBytes(dir.file("p.png"));
}

const PictureFormat* named(std::string_view name) {
    for (const PictureFormat& format : pictureFormats())
        if (format.name == name) return &format;
    return nullptr;
}

TEST(PictureFormats, FirstBytesTellTheFormat) {
    Bytes bmpHeader(32, 0);
    bmpHeader[0] = 'B', bmpHeader[1] = 'M', bmpHeader[10] = 54;
    const struct {
        const char* what;
        Bytes head;
        const char* format;  // nullptr: none claims it
    } cases[] = {
        {"PCX", pcxStrip(4, 2), "PCX Bitmap"},
        {"PNG", pngOf(*RasterImage::create(2, 2, PixelFormat::rgb24)), "PNG"},
        {"BMP", bmpHeader, "Windows bitmap"},
        {"icon", {0, 0, 1, 0, 1, 0}, "Windows icon"},
        {"cursor", {0, 0, 2, 0, 1, 0}, nullptr},
        {"JPEG", test::fixtureBytes("blocks.jpg"), "JPEG"},
        {"text that starts BM", Bytes{'B', 'M', ' ', 'b', 'u', 't', ' ', 'n', 'o', 't',
                                      'h', 'i', 'n', 'g', ' ', 'a', 'f', 't', 'e', 'r'},
         nullptr},
        {"nothing", {}, nullptr},
    };
    for (const auto& c : cases) {
        const PictureFormat* format = pictureFormatOfContent(c.head);
        EXPECT_EQ(format, c.format ? named(c.format) : nullptr) << c.what;
    }
}

TEST(PictureFormats, ContentWinsOverAWrongExtensionAndSaysSo) {
    const Bytes png = pngOf(*RasterImage::create(3, 2, PixelFormat::rgb24));
    std::string warning;
    EXPECT_EQ(choosePictureFormat(".pcx", png, &warning), named("PNG"));
    EXPECT_EQ(warning, "it holds a PNG picture, not what its extension .pcx says");

    // Its own content, or none that any format claims, leaves the extension's reader to judge.
    for (const Bytes& bytes : {pcxStrip(4, 2), Bytes{1, 2, 3}}) {
        warning.clear();
        EXPECT_EQ(choosePictureFormat(".pcx", bytes, &warning), named("PCX Bitmap"));
        EXPECT_EQ(warning, "");
    }
    EXPECT_EQ(choosePictureFormat(".txt", png, &warning), nullptr);

    // Through the loader, the file and the bytes alike.
    test::TempDir dir;
    test::writeBytes(dir.file("font.pcx"), png);
    const PictureFile file = readPictureFile(dir.file("font.pcx"));
    ASSERT_TRUE(file.picture) << file.failure;
    EXPECT_EQ(file.picture->width(), 3);
    EXPECT_EQ(file.warnings,
              std::vector<std::string>{"it holds a PNG picture, not what its extension .pcx says"});
    const PictureDelivery delivery = loadPictureFile(dir.file("font.pcx"));
    ASSERT_TRUE(delivery.picture);
    EXPECT_EQ(delivery.warnings, file.warnings);
}

TEST(PictureFormats, ListsForMessagesAndHelpComeFromTheTable) {
    // The sentence the window and the command line have always said.
    EXPECT_EQ(readablePictureExtensions(), ".pcx, .png, .bmp, .ico, .jpg and .jpeg");
    EXPECT_EQ(pictureExtensionsForHelp(), "(.pcx, .png, .bmp, .ico, .jpg, .jpeg)");
    EXPECT_EQ(pictureFormats().front().name, "PCX Bitmap");
    for (std::string_view extension : {".pcx", ".png", ".bmp", ".ico", ".jpg", ".jpeg"})
        EXPECT_TRUE(pictureFormatForExtension(extension)) << extension;
    EXPECT_TRUE(pictureFormatForExtension(".jpeg")->decodesSlowly);
    EXPECT_FALSE(pictureFormatForExtension(".pcx")->decodesSlowly);
}

// A file cut off decodes (the missing rows black), and says how much is missing, whole or
// streamed.
TEST(PictureFormats, CutOffPicturesAreSaid) {
    const Bytes whole = pcxStrip(40, 10);
    const std::size_t data = whole.size() - 128 - 769;
    const Bytes half(whole.begin(), whole.begin() + 128 + data / 2);
    const Bytes lastByteLost(whole.begin(), whole.end() - 1);
    const std::string noPalette =
        "the picture has no 256-colour palette at its end, so every pixel reads as black";
    const struct {
        const char* what;
        Bytes pcx;
        std::vector<std::string> warnings;
    } cases[] = {
        {"whole", whole, {}},
        {"cut in half", half, {"the picture's data ends early: 5 of 10 rows", noPalette}},
        {"last byte lost", lastByteLost, {noPalette}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        ASSERT_TRUE(decodePcx(c.pcx, nullptr, &warnings));
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(pcxWarnings(c.pcx), c.warnings) << "without decoding";
        test::writeBytes(dir.file("cut.pcx"), c.pcx);
        EXPECT_EQ(readPictureFile(dir.file("cut.pcx")).warnings, c.warnings);
        std::unique_ptr<PcxRowStream> stream = PcxRowStream::open(dir.file("cut.pcx"));
        ASSERT_TRUE(stream);
        stream->nextBand();
        EXPECT_EQ(stream->warnings(), c.warnings) << "streamed";
    }

    // Half of its scan: the tables before it are whole.
    const Bytes jpeg = test::fixtureBytes("blocks.jpg");
    std::size_t scan = 2;
    while (scan + 4 < jpeg.size() && jpeg[scan + 1] != 0xDA)
        scan += 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]);
    ASSERT_LT(scan + 4, jpeg.size());
    const Bytes halfJpeg(jpeg.begin(),
                         jpeg.begin() + static_cast<std::ptrdiff_t>((scan + jpeg.size()) / 2));
    ASSERT_TRUE(decodePictureAs(*named("JPEG"), jpeg).warnings.empty());
    const DecodedPicture cut = decodePictureAs(*named("JPEG"), halfJpeg);
    ASSERT_TRUE(cut.picture);
    ASSERT_EQ(cut.warnings.size(), 1u);
    EXPECT_EQ(cut.warnings[0].rfind("the picture's data ends early: ", 0), 0u) << cut.warnings[0];
}

// A size check refuses a bomb from its header, before its pixels' memory is taken; without one
// a PNG header beyond our limits names the limit even when the rest of the file is hollow.
TEST(PictureFormats, HeadersAreJudgedBeforeDecoding) {
    Bytes bmp(14 + 40 + 1024 + 2, 0);  // 65535 x 8192 RLE8 that ends at once: 512 MiB decoded
    bmp[0] = 'B', bmp[1] = 'M';
    bmp[10] = 0x36, bmp[11] = 0x04;  // pixels at 1078
    bmp[14] = 40, bmp[18] = bmp[19] = 0xFF, bmp[23] = 0x20, bmp[26] = 1, bmp[28] = 8, bmp[30] = 1;
    bmp[bmp.size() - 1] = 1;
    test::resetLargestAllocation();
    const PictureFile refused = decodePictureBytes(".bmp", bmp, [](const PictureSize& size) {
        return size.width > 65534 ? std::string("Too wide at ") + std::to_string(size.width) + "."
                                  : std::string();
    });
    EXPECT_FALSE(refused.picture);
    EXPECT_EQ(refused.failure, "Too wide at 65535.");
    EXPECT_LT(test::largestAllocation(), 1u << 20);

    Bytes png = pngOf(*RasterImage::create(1, 1, PixelFormat::rgb24));
    png[16] = 0, png[17] = 1, png[18] = 0, png[19] = 0;  // 65536 wide, the rest now nonsense
    std::string_view limit;
    EXPECT_FALSE(decodePng(png, &limit));
    EXPECT_EQ(limit, RasterImage::kTooWide);
}

}  // namespace
}  // namespace tessivane
