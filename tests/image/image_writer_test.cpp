#include "image/image_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "base/system_message.h"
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

// Standard output as a pipe is written by the decoding thread itself: every byte of several bands
// in order, as to a file; a reader gone away is a failure with the system's reason.
TEST(ImageWriter, PpmIntoAPipeOnStandardOutputIsWhole) {
    test::TempDir dir;
    std::mt19937 random(9);
    RasterImage image = *RasterImage::create(1500, 800, PixelFormat::rgb24);
    for (auto& b : image.bytes()) b = static_cast<std::uint8_t>(random());
    ASSERT_TRUE(writePpm(image, dir.file("file.ppm")));
    const test::Bytes expected = test::readBytes(dir.file("file.ppm"));

    std::cout.flush();
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    void (*const oldHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
    for (const bool readerStays : {true, false}) {
        SCOPED_TRACE(readerStays);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        test::Bytes got;
        std::thread reader([&] {
            std::array<std::uint8_t, 65536> piece;
            for (;;) {
                const ssize_t n = ::read(ends[0], piece.data(), readerStays ? piece.size() : 10);
                if (n <= 0) break;
                got.insert(got.end(), piece.begin(), piece.begin() + n);
                if (!readerStays) break;
            }
            ::close(ends[0]);
        });
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        const PictureWriteResult written = writePpm(image, std::cout);
        ::dup2(saved, STDOUT_FILENO);
        reader.join();
        if (readerStays) {
            EXPECT_TRUE(written) << written.error;
            EXPECT_EQ(got, expected);
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(written.error, "cannot be written: " + systemMessage(EPIPE));
        }
    }
    std::signal(SIGPIPE, oldHandler);
    ::close(saved);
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

// The bit depth and colour type a PNG's header gives.
std::pair<int, int> pngDepthAndType(const test::Bytes& file) {
    return file.size() > 25 ? std::pair<int, int>{file[24], file[25]} : std::pair<int, int>{};
}

// Drawn text is written as a palette PNG of the smallest depth its colours allow, the opacity of
// each colour kept; a picture of more colours than a palette holds stays RGBA. The widths leave
// the last byte of each packed row part filled, and the rows repeat, as enlarged text does.
TEST(ImageWriter, RgbaPngIsAPaletteWhereTheColoursFit) {
    test::TempDir dir;
    struct Case {
        int colors;
        int depth;
        int type;
    };
    for (const Case c : {Case{1, 1, 3}, Case{2, 1, 3}, Case{3, 2, 3}, Case{5, 4, 3}, Case{17, 8, 3},
                         Case{256, 8, 3}, Case{257, 8, 6}}) {
        SCOPED_TRACE(c.colors);
        RgbaPixels pixels;
        pixels.width = 13 + c.colors;
        pixels.height = 3;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                // Colour 0 transparent, colour 1 half so, the rest opaque; a repeated row.
                const int n = (y == 2 ? x + 1 : x) % c.colors;
                const auto alpha = static_cast<std::uint8_t>(n == 0 ? 0 : n == 1 ? 128 : 255);
                pixels.rgba.insert(pixels.rgba.end(),
                                   {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                    static_cast<std::uint8_t>(255 - n), alpha});
            }
        std::copy_n(pixels.rgba.begin(), pixels.width * 4, pixels.rgba.begin() + pixels.width * 4);
        ASSERT_TRUE(writePng(pixels, dir.file("text.png")));
        const test::Bytes file = test::readBytes(dir.file("text.png"));
        EXPECT_EQ(pngDepthAndType(file), (std::pair<int, int>{c.depth, c.type}));
        const auto back = decodePngRgba(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->rgba, pixels.rgba);
    }
}

// An indexed picture keeps its depth as a palette PNG; noise is stored, not deflated, and a
// picture of runs is still packed small.
TEST(ImageWriter, PngTakesThePicturesFormAndPacksWhatPacks) {
    test::TempDir dir;
    for (const auto& [format, depth, type] :
         {std::tuple{PixelFormat::indexed1, 1, 3}, std::tuple{PixelFormat::indexed4, 4, 3},
          std::tuple{PixelFormat::indexed8, 8, 3}, std::tuple{PixelFormat::rgb24, 8, 2}}) {
        SCOPED_TRACE(static_cast<int>(format));
        std::mt19937 random(3);
        RasterImage noise = *RasterImage::create(512, 256, format);
        for (auto& b : noise.bytes()) b = static_cast<std::uint8_t>(random());
        ASSERT_TRUE(writePng(noise, dir.file("noise.png")));
        const test::Bytes file = test::readBytes(dir.file("noise.png"));
        EXPECT_EQ(pngDepthAndType(file), (std::pair<int, int>{depth, type}));
        const std::size_t raw = (noise.stride() + 1) * 256;  // a filter byte a row
        EXPECT_GT(file.size(), raw);
        EXPECT_LT(file.size(), raw + raw / 50);
        test::Bytes bgra(512 * 256 * 4);
        ASSERT_TRUE(decodePngBgra(file, bgra.data(), 512 * 4));
        for (int y = 0; y < 256; y += 17)
            for (int x = 0; x < 512; x += 3) {
                const std::uint8_t* p = bgra.data() + 4 * (512 * y + x);
                ASSERT_EQ(makeSplitColor(p[2], p[1], p[0]), noise.pixelColor(x, y));
            }

        RasterImage runs = *RasterImage::create(512, 256, format);
        for (std::size_t i = 0; i < runs.bytes().size(); ++i)
            runs.bytes()[i] = static_cast<std::uint8_t>(i / 1000);
        ASSERT_TRUE(writePng(runs, dir.file("runs.png")));
        EXPECT_LT(test::readBytes(dir.file("runs.png")).size(), raw / 20);
    }
}

// A picture with alpha (a PNG strip with transparency) keeps it in the PNG decode writes.
TEST(ImageWriter, PngOfAPictureWithAlphaKeepsIt) {
    test::TempDir dir;
    RasterImage picture = *RasterImage::create(3, 2, PixelFormat::rgba32);
    // Blue, green, red, alpha a pixel.
    const std::vector<std::uint8_t> bgra{0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0,
                                         9, 8, 7,   1,   6, 5,   4, 200, 3,   2, 1, 255};
    std::copy(bgra.begin(), bgra.end(), picture.bytes().begin());
    ASSERT_TRUE(writePng(picture, dir.file("alpha.png")));
    const auto back = decodePngRgba(test::readBytes(dir.file("alpha.png")));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->rgba.size(), bgra.size());
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        EXPECT_EQ(back->rgba[i], bgra[i + 2]) << i;
        EXPECT_EQ(back->rgba[i + 1], bgra[i + 1]) << i;
        EXPECT_EQ(back->rgba[i + 2], bgra[i]) << i;
        EXPECT_EQ(back->rgba[i + 3], bgra[i + 3]) << i;
    }
}

// Stored noise is written without deflate: rows longer than a stored block are cut into several,
// and libpng (which checks every CRC and the zlib checksum) reads it back exact; a full disk
// still gives the system's reason.
TEST(ImageWriter, StoredPngOfWideNoiseReadsBackExact) {
    test::TempDir dir;
    std::mt19937 random(11);
    for (const std::int32_t width : {21845, 21846, 30000}) {  // 65535, 65538, 90000 bytes a row
        SCOPED_TRACE(width);
        RasterImage noise = *RasterImage::create(width, 5, PixelFormat::rgb24);
        for (auto& b : noise.bytes()) b = static_cast<std::uint8_t>(random());
        ASSERT_TRUE(writePng(noise, dir.file("wide.png")));
        const auto back = decodePngRgba(test::readBytes(dir.file("wide.png")));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->width, width);
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* p = back->rgba.data() + 4 * (std::size_t(y) * width + x);
                ASSERT_EQ(makeSplitColor(p[0], p[1], p[2]), noise.pixelColor(x, y))
                    << x << "," << y;
            }
    }
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    RasterImage noise = *RasterImage::create(4096, 64, PixelFormat::rgb24);
    for (auto& b : noise.bytes()) b = static_cast<std::uint8_t>(random());
    EXPECT_EQ(encodePng(noise, full), std::strerror(ENOSPC));
    std::fclose(full);
}

TEST(ImageWriter, PngWriteFailureGivesTheSystemsReason) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    const std::string reason = encodePng(sample(PixelFormat::rgb24), full);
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
        if (asked >= height() || asked >= rowsThere) return {};
        ++asked;
        return {row_.data(), 1};
    }
    int asked = 0;
    int rowsThere = 1000;  // fewer: the rows end before the height says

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

// The next band is made on a second thread while one is packed: a failed write stops it, and
// rows that end early are a failure, not a short picture or a wait for rows that never come.
TEST(ImageWriter, PngFromBandsStopsOnAFailureAndRefusesShortRows) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    CountingRows rows;
    EXPECT_EQ(encodePng(rows, full), std::strerror(ENOSPC));
    std::fclose(full);
    EXPECT_LT(rows.asked, 1000);

    test::TempDir dir;
    for (const int there : {0, 1, 300}) {
        SCOPED_TRACE(there);
        CountingRows shortRows;
        shortRows.rowsThere = there;
        const PictureWriteResult written = writePng(shortRows, dir.file("short.png"));
        EXPECT_FALSE(written);
        EXPECT_NE(written.error.find("the picture ended early"), std::string::npos)
            << written.error;
        EXPECT_FALSE(std::filesystem::exists(dir.file("short.png")));
    }
    CountingRows all;
    ASSERT_TRUE(writePng(all, dir.file("all.png")));
    const auto back = decodePngRgba(test::readBytes(dir.file("all.png")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->height, 1000);
    EXPECT_EQ(back->rgba[4 * 4096 * 999], 0x5A);
}

// An indexed picture's bands, each in the one buffer the next band overwrites, as a PCX decoded
// from its file gives them: the PNG must hold every band as it was when handed out.
class IndexedRowsInOneBuffer final : public PictureRows {
  public:
    std::int32_t width() const override { return 4096; }
    std::int32_t height() const override { return 300; }
    PixelFormat pixelFormat() const override { return PixelFormat::indexed8; }
    const std::vector<Rgb>& palette() const override { return palette_; }
    Band nextBand() override {
        if (next_ >= height()) return {};
        for (std::size_t r = 0; r < 10; ++r)
            std::fill_n(band_.begin() + static_cast<std::ptrdiff_t>(r * 4096), 4096,
                        static_cast<std::uint8_t>(next_ + static_cast<std::int32_t>(r)));
        next_ += 10;
        return {band_.data(), 10};
    }

  private:
    std::vector<Rgb> palette_ = [] {
        std::vector<Rgb> grey(256);
        for (int i = 0; i < 256; ++i) grey[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
        return grey;
    }();
    std::vector<std::uint8_t> band_ = std::vector<std::uint8_t>(10 * 4096);
    std::int32_t next_ = 0;
};

TEST(ImageWriter, PngOfBandsInOneBufferHoldsEveryBand) {
    test::TempDir dir;
    IndexedRowsInOneBuffer rows;
    ASSERT_TRUE(writePng(rows, dir.file("bands.png")));
    const auto back = decodePngRgba(test::readBytes(dir.file("bands.png")));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->height, 300);
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(back->rgba[4 * 4096 * static_cast<std::size_t>(y) + 4095 * 4],
                  static_cast<std::uint8_t>(y))
            << y;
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
            const PictureWriteResult written = writer.write(dir.file("out"), {&fs, {}});
            EXPECT_FALSE(written);
            EXPECT_EQ(written.error, std::string("cannot be written: ") + std::strerror(reason));
            EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        }
    }
}

}  // namespace
}  // namespace tessivane
