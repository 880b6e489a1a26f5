/*
 * Turns files on disk into decoded pictures and checks what comes back for good, missing, damaged
 * and oversized input. The fixture encodes one small PCX and writes it, or other bytes, under
 * chosen names in a temporary folder; the name's extension then picks the decoder. Results have
 * two levels: whether anything was delivered, and whether the delivery holds a picture.
 * loadPictureFile reports those two, and readPictureFile adds the file's bytes and a failure
 * sentence.
 */
#include "image/picture_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_read.h"
#include "image/pcx_writer.h"
#include "test_support.h"
#include "tests/support/fixtures.h"

namespace tessivane {
namespace {

// The last dot of the whole path counts, even one in a folder name: "dir/my.files/font" gives
// ".files/font", which matches no decoder. The dot is part of the result, so "trailing." gives "."
// while a name without a dot gives an empty string.
TEST(PictureLoader, ExtensionIsFromTheLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"FONT.PCX", ".pcx"},
        {"dir/font.pcx.bak", ".bak"},
        {"dir/my.files/font", ".files/font"},
        {"C:\\my.files\\font", ".files\\font"},
        {"noextension", ""},
        {"picture.JPeG", ".jpeg"},
        {"trailing.", "."},
        {"caf\xC9.BMP", ".bmp"},
        {"x.\xC9XT", ".\xC9xt"},  // only A-Z are lowered
    };
    for (auto [path, extension] : cases) EXPECT_EQ(pictureExtension(path), extension) << path;
}

class PictureLoaderFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        auto image = RasterImage::create(4, 3, PixelFormat::indexed8);
        image->palette()[1] = {10, 20, 30};
        // The pixel set is the last one, (3, 2), so a decode that loses a row or a column shows up
        // in the colour read there.
        image->row(2)[3] = 1;
        pcx_ = *encodePcx(*image);
    }
    std::string put(const std::string& name, const test::Bytes& bytes) {
        const std::string path = dir_.file(name);
        // Names such as "my.files/font" contain a folder, which has to exist before the file can
        // be written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::writeBytes(path, bytes);
        return path;
    }

    test::TempDir dir_;
    test::Bytes pcx_;
};

TEST_F(PictureLoaderFiles, DecodesByExtension) {
    PictureDelivery pcx = loadPictureFile(put("FONT.PCX", pcx_));
    ASSERT_TRUE(pcx.delivered);
    ASSERT_TRUE(pcx.picture);
    EXPECT_EQ(pcx.picture->height(), 3);
    EXPECT_EQ(pcx.picture->pixelColor(3, 2), makeSplitColor(10, 20, 30));

    // A PCX by any other name is not decoded.
    EXPECT_FALSE(loadPictureFile(put("font.pcx.bak", pcx_)).delivered);
    EXPECT_FALSE(loadPictureFile(put("my.files/font", pcx_)).delivered);
    EXPECT_FALSE(loadPictureFile(put("font", pcx_)).delivered);

    const test::Bytes jpeg = test::fixtureBytes("blocks.jpg");
    for (const char* name : {"photo.jpg", "photo.JPEG"}) {
        PictureDelivery d = loadPictureFile(put(name, jpeg));
        EXPECT_TRUE(d.delivered && d.picture && d.picture->width() == 16) << name;
    }
}

TEST_F(PictureLoaderFiles, MissingFilesAndFoldersDeliverNothing) {
    EXPECT_FALSE(loadPictureFile(dir_.file("missing.pcx")).delivered);
    // The folder's extension would pick the PCX decoder, so the refusal has to come from what the
    // path is.
    std::filesystem::create_directory(dir_.file("folder.pcx"));
    EXPECT_FALSE(loadPictureFile(dir_.file("folder.pcx")).delivered);
    EXPECT_FALSE(loadPictureFile("").delivered);
}

TEST_F(PictureLoaderFiles, UnreadableFilesFollowTheirFormatsRule) {
    // Five bytes are too short for a header in any of these formats. Delivery happens all the
    // same, so a caller has to test both the optional and empty(): PCX, JPEG and PNG give no
    // picture, BMP and ICO an empty one.
    const test::Bytes junk = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        bool picture;  // delivered with a (then empty) picture, or with none
    } cases[] = {
        {"broken.pcx", false}, {"broken.jpg", false}, {"broken.png", false},
        {"broken.bmp", true},  {"broken.ico", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureDelivery d = loadPictureFile(put(c.name, junk));
        EXPECT_TRUE(d.delivered);
        ASSERT_EQ(d.picture.has_value(), c.picture);
        if (d.picture) {
            EXPECT_TRUE(d.picture->empty());
        }
    }
}

TEST_F(PictureLoaderFiles, ReadPictureFileKeepsTheBytesItDecoded) {
    const std::string path = put("strip.PCX", pcx_);
    const PictureFile file = readPictureFile(path);
    ASSERT_TRUE(file.picture) << file.failure;
    EXPECT_EQ(*file.picture, *loadPictureFile(path).picture);
    ASSERT_TRUE(file.bytes);
    EXPECT_EQ(*file.bytes, pcx_);
    EXPECT_TRUE(file.failure.empty());
}

// A sparse file costs no disk; it must be refused from its size, before any of it is read.
TEST_F(PictureLoaderFiles, ReadPictureFileRefusesAFileLargerThanAnyPicture) {
    const std::string path = put("huge.pcx", pcx_);
    // Growing the file keeps the valid PCX at its front, so nothing but the size, one byte over
    // the limit, can cause the refusal.
    std::filesystem::resize_file(path, RasterImage::kMaxFileBytes + 1);
    const PictureFile file = readPictureFile(path);
    EXPECT_FALSE(file.picture);
    EXPECT_FALSE(file.bytes);
    EXPECT_EQ(file.failure, "The file is larger than any picture Tessivane can hold.");
}

// A picture over one of our limits is refused with the limit named, in every format.
TEST_F(PictureLoaderFiles, ReadPictureFileNamesTheLimitAPictureBreaks) {
    test::Bytes wide(128 + 64, 0);  // a PCX header asking for 65536 x 1
    wide[0] = 10, wide[1] = 5, wide[2] = 1, wide[3] = 8, wide[65] = 1;
    // Bytes 8 and 9 hold xmax, which is inclusive: 0xFFFF - 0 + 1 = 65536 columns, one more than
    // allowed. ymax stays 0, which means one row.
    wide[8] = wide[9] = wide[66] = wide[67] = 0xFF;
    test::Bytes heavy = wide;  // 65535 x 16384 at 8 bits: 1 GiB
    // xmax becomes 0xFFFE, so the width is 65535 and passes the side limit; ymax 0x3FFF gives
    // 16384 rows. The byte total alone is then too large.
    heavy[8] = 0xFE, heavy[10] = 0xFF, heavy[11] = 0x3F;
    const struct {
        const char* name;
        test::Bytes file;
        std::string_view limit;
    } cases[] = {
        {"wide.pcx", wide, "wider than 65535 pixels"},
        {"heavy.pcx", heavy, "more than 512 MiB"},
    };
    for (const auto& c : cases) {
        const PictureFile file = readPictureFile(put(c.name, c.file));
        EXPECT_FALSE(file.picture) << c.name;
        // The same limit text travels both ways: wrapped in a sentence here, bare in the loader's
        // delivery below.
        EXPECT_EQ(file.failure, "It is too large: " + std::string(c.limit) + ".");
        EXPECT_EQ(loadPictureFile(dir_.file(c.name)).limit, c.limit) << c.name;
    }
}

}  // namespace
}  // namespace tessivane
