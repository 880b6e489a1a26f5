#include "image/image_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "image/png_codec.h"
#include "test_support.h"
#include "tests/support/faulty_file_system.h"

namespace tessivane {
namespace {

RasterImage sample(PixelFormat format) {
    RasterImage image = *RasterImage::create(3, 2, format);
    if (format == PixelFormat::indexed8) {
        image.palette()[7] = {1, 2, 3};
        image.row(1)[2] = 7;
    } else {
        std::uint8_t* p = image.row(1) + (format == PixelFormat::screen ? 8 : 6);
        p[0] = 3, p[1] = 2, p[2] = 1;  // blue, green, red
    }
    return image;
}

TEST(ImageWriter, PpmAndPngHoldThePixels) {
    test::TempDir dir;
    for (PixelFormat format : {PixelFormat::indexed8, PixelFormat::rgb24, PixelFormat::screen}) {
        SCOPED_TRACE(static_cast<int>(format));
        const RasterImage image = sample(format);
        const std::string ppm = dir.file("out.ppm");
        ASSERT_TRUE(writePicture(image, ppm));
        test::Bytes expected = {'P', '6', '\n', '3', ' ', '2', '\n', '2', '5', '5', '\n'};
        expected.resize(expected.size() + 18, 0);
        expected[expected.size() - 3] = 1, expected[expected.size() - 2] = 2,
                                   expected[expected.size() - 1] = 3;
        EXPECT_EQ(test::readBytes(ppm), expected);

        const std::string png = dir.file("OUT.PNG");
        ASSERT_TRUE(writePicture(image, png));
        const test::Bytes file = test::readBytes(png);
        const auto size = checkPngComplete(file);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 3u);
        EXPECT_EQ(size->height, 2u);
        test::Bytes bgra(3 * 2 * 4);
        ASSERT_TRUE(decodePngBgra(file, bgra.data(), 3 * 4));
        EXPECT_EQ(test::Bytes(bgra.end() - 4, bgra.end()), (test::Bytes{3, 2, 1, 255}));
        EXPECT_EQ(test::Bytes(bgra.begin(), bgra.begin() + 4), (test::Bytes{0, 0, 0, 255}));
    }
}

// Wide enough for the bulk conversions; the expected body comes from pixelColor.
TEST(ImageWriter, PpmBodyMatchesEveryPixel) {
    test::TempDir dir;
    std::mt19937 random(5);
    for (PixelFormat format : {PixelFormat::indexed1, PixelFormat::indexed4, PixelFormat::indexed8,
                               PixelFormat::rgb24, PixelFormat::screen}) {
        SCOPED_TRACE(static_cast<int>(format));
        RasterImage image = *RasterImage::create(67, 4, format);
        for (auto& b : image.bytes()) b = static_cast<std::uint8_t>(random());
        for (auto& c : image.palette())
            c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random())};
        const std::string header = "P6\n67 4\n255\n";
        test::Bytes expected(header.begin(), header.end());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 67; ++x) {
                const SplitColor c = image.pixelColor(x, y);
                expected.insert(expected.end(), {redOf(c), greenOf(c), blueOf(c)});
            }
        ASSERT_TRUE(writePpm(image, dir.file("wide.ppm")));
        EXPECT_EQ(test::readBytes(dir.file("wide.ppm")), expected);
        std::ostringstream stream;
        ASSERT_TRUE(writePpm(image, stream));
        EXPECT_EQ(stream.str(), std::string(expected.begin(), expected.end()));
    }
    std::ostringstream refusing;
    refusing.setstate(std::ios::badbit);
    const PictureWriteResult failed = writePpm(sample(PixelFormat::rgb24), refusing);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error.rfind("cannot be written: ", 0), 0u) << failed.error;
}

TEST(ImageWriter, RgbaPngKeepsTransparency) {
    test::TempDir dir;
    RgbaPixels pixels;
    pixels.width = 2;
    pixels.height = 1;
    pixels.rgba = {255, 0, 0, 255, 0, 0, 0, 0};
    ASSERT_TRUE(writePng(pixels, dir.file("text.png")));
    const auto back = decodePngRgba(test::readBytes(dir.file("text.png")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, pixels.rgba);
    EXPECT_FALSE(writePng(RgbaPixels{}, dir.file("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

// Rows are converted one at a time as libpng takes them; each layout must come back exact.
TEST(ImageWriter, PngRowsMatchEveryPixel) {
    test::TempDir dir;
    std::mt19937 random(9);
    for (PixelFormat format : {PixelFormat::indexed1, PixelFormat::indexed4, PixelFormat::indexed8,
                               PixelFormat::rgb24, PixelFormat::screen}) {
        SCOPED_TRACE(static_cast<int>(format));
        RasterImage image = *RasterImage::create(67, 5, format);
        for (auto& b : image.bytes()) b = static_cast<std::uint8_t>(random());
        for (auto& c : image.palette())
            c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random())};
        ASSERT_TRUE(writePng(image, dir.file("wide.png")));
        const test::Bytes file = test::readBytes(dir.file("wide.png"));
        test::Bytes bgra(67 * 5 * 4);
        ASSERT_TRUE(decodePngBgra(file, bgra.data(), 67 * 4));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 67; ++x) {
                const std::uint8_t* p = bgra.data() + 4 * (67 * y + x);
                ASSERT_EQ(makeSplitColor(p[2], p[1], p[0]), image.pixelColor(x, y))
                    << x << "," << y;
            }
    }
}

TEST(ImageWriter, PngWriteFailureGivesTheSystemsReason) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    const std::string reason = encodePngRgb(sample(PixelFormat::rgb24), full);
    std::fclose(full);
    EXPECT_EQ(reason, std::strerror(ENOSPC));
}

// Rows of one colour a band at a time, counting the bands asked for.
class CountingRows final : public PictureRows {
  public:
    std::int32_t width() const override { return 4096; }
    std::int32_t height() const override { return 1000; }
    PixelFormat pixelFormat() const override { return PixelFormat::rgb24; }
    const std::vector<Rgb>& palette() const override { return palette_; }
    Band nextBand() override {
        if (asked >= height()) return {};
        ++asked;
        return {row_.data(), 1};
    }
    int asked = 0;

  private:
    std::vector<Rgb> palette_;
    std::vector<std::uint8_t> row_ = std::vector<std::uint8_t>(3 * 4096, 0x5A);
};

// The bands are written on a second thread: its failure still gives the system's reason, and
// stops the decoding instead of going on to the last row.
TEST(ImageWriter, PpmWriteFailureStopsAndGivesTheSystemsReason) {
    std::ofstream full("/dev/full", std::ios::binary);
    if (!full) GTEST_SKIP() << "no /dev/full";
    CountingRows rows;
    const PictureWriteResult written = writePpm(rows, full);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error, std::string("cannot be written: ") + std::strerror(ENOSPC));
    EXPECT_LT(rows.asked, 10);

    CountingRows all;
    std::ostringstream stream;
    ASSERT_TRUE(writePpm(all, stream));
    EXPECT_EQ(all.asked, 1000);
    EXPECT_EQ(stream.str().size(), std::string("P6\n4096 1000\n255\n").size() + 3 * 4096 * 1000);
}

// Rows that leave making their RGB bytes to the writer: one byte a pixel, the row's number, in
// bands of 50 rows, more than the writer makes at a time.
class GreyRowsToMake final : public PictureRows {
  public:
    std::int32_t width() const override { return 4096; }
    std::int32_t height() const override { return 120; }
    PixelFormat pixelFormat() const override { return PixelFormat::rgb24; }
    const std::vector<Rgb>& palette() const override { return palette_; }
    Band nextBand() override { return {}; }
    Band nextRgbSource() override {
        if (next_ >= height()) return {};
        const auto count = static_cast<std::size_t>(std::min(50, height() - next_));
        std::vector<std::uint8_t>& band = bands_[turn_ ^= 1];
        band.assign(count * 4096, 0);
        for (std::size_t r = 0; r < count; ++r)
            std::fill_n(band.begin() + static_cast<std::ptrdiff_t>(r * 4096), 4096,
                        static_cast<std::uint8_t>(next_ + static_cast<std::int32_t>(r)));
        next_ += static_cast<std::int32_t>(count);
        return {band.data(), count};
    }
    std::size_t rgbSourceStride() const override { return 4096; }
    RgbRowMaker rgbRowMaker() const override {
        return [](const std::uint8_t* row, std::uint8_t* out) {
            for (std::size_t x = 0; x < 4096; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
        };
    }

  private:
    std::vector<Rgb> palette_;
    std::array<std::vector<std::uint8_t>, 2> bands_;
    std::size_t turn_ = 0;
    std::int32_t next_ = 0;
};

TEST(ImageWriter, RowsMadeOnTheWritingThreadComeOutWholeAndInOrder) {
    test::TempDir dir;
    GreyRowsToMake rows;
    ASSERT_TRUE(writePpm(rows, dir.file("grey.ppm")));
    const std::string header = "P6\n4096 120\n255\n";
    test::Bytes expected(header.begin(), header.end());
    for (int y = 0; y < 120; ++y)
        expected.insert(expected.end(), 3 * 4096, static_cast<std::uint8_t>(y));
    EXPECT_EQ(test::readBytes(dir.file("grey.ppm")), expected);
}

TEST(ImageWriter, FailuresSayWhyAndLeaveNoFile) {
    test::TempDir dir;
    const RasterImage image = sample(PixelFormat::rgb24);

    PictureWriteResult wrongKind = writePicture(image, dir.file("out.gif"));
    EXPECT_FALSE(wrongKind);
    EXPECT_NE(wrongKind.error.find(".png or .ppm"), std::string::npos);

    PictureWriteResult noFolder = writePicture(image, dir.file("missing/out.ppm"));
    EXPECT_FALSE(noFolder);
    EXPECT_NE(noFolder.error.find("No such file"), std::string::npos) << noFolder.error;

    EXPECT_FALSE(writePicture(RasterImage{}, dir.file("empty.png")));

    // The move into place fails over a folder; the folder stays and no temporary is left over.
    std::filesystem::create_directory(dir.file("taken.ppm"));
    EXPECT_FALSE(writePicture(image, dir.file("taken.ppm")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.ppm")));
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.exists();
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

TEST(ImageWriter, ReplacesAnExistingFile) {
    test::TempDir dir;
    const std::string path = dir.file("out.ppm");
    test::writeBytes(path, test::Bytes(5000, 'x'));
    ASSERT_TRUE(writePpm(sample(PixelFormat::rgb24), path));
    EXPECT_EQ(test::readBytes(path).size(), 11u + 18u);
    // The permissions of a new file, not the temporary file's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(static_cast<unsigned>(perms), 0666u & ~static_cast<unsigned>(mask));
}

// Every picture written to a file says what the system said when the disk is full or failing,
// libpng's own "Write Error" included, and leaves no partial file or temporary behind.
TEST(ImageWriter, AFailedFileWriteGivesTheSystemsReason) {
    test::TempDir dir;
    RgbaPixels text;
    text.width = 64;
    text.height = 64;
    text.rgba.assign(64 * 64 * 4, 0x7F);
    const RasterImage picture = sample(PixelFormat::rgb24);
    const struct {
        const char* name;
        std::function<PictureWriteResult(const std::string&, const WriteOptions&)> write;
    } writers[] = {
        {"RGB PNG", [&](auto& path, auto& o) { return writePng(picture, path, o); }},
        {"RGBA PNG, as render writes",
         [&](auto& path, auto& o) { return writePng(text, path, o); }},
        {"PPM", [&](auto& path, auto& o) { return writePpm(picture, path, o); }},
    };
    for (const auto& writer : writers) {
        for (const auto& [fault, reason] :
             {std::pair{test::FileSystemFaults{.diskFullAfter = 20}, ENOSPC},
              std::pair{test::FileSystemFaults{.writeError = EIO}, EIO},
              std::pair{test::FileSystemFaults{.syncError = EIO}, EIO}}) {
            SCOPED_TRACE(std::string(writer.name) + ": " + std::strerror(reason));
            test::FaultyFileSystem fs(fault);
            const PictureWriteResult written = writer.write(dir.file("out"), {&fs});
            EXPECT_FALSE(written);
            EXPECT_EQ(written.error, std::string("cannot be written: ") + std::strerror(reason));
            EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        }
    }
}

}  // namespace
}  // namespace tessivane
