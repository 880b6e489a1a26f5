#include "image/pcx_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <sstream>

#include "image/image_writer.h"
#include "image/pcx_writer.h"
#include "test_support.h"
#include "tests/support/allocation_probe.h"

namespace tessivane {
namespace {

using test::Bytes;
using test::concat;
using test::pcxHeader;
using test::PcxHeaderFields;

// The picture a stream hands out, band by band, gathered into one.
std::optional<RasterImage> gathered(PcxRowStream& stream) {
    std::optional<RasterImage> image =
        RasterImage::create(stream.width(), stream.height(), stream.pixelFormat());
    if (!image) return image;
    image->palette() = stream.palette();
    std::int32_t y = 0;
    for (PictureRows::Band band = stream.nextBand(); band.count > 0; band = stream.nextBand()) {
        EXPECT_LE(y + static_cast<std::int32_t>(band.count), image->height());
        if (y + static_cast<std::int32_t>(band.count) > image->height()) break;
        std::memcpy(image->row(y), band.rows, band.count * image->stride());
        y += static_cast<std::int32_t>(band.count);
    }
    EXPECT_EQ(y, image->height());
    return image;
}

// The red, green, blue bytes of every row, as a PPM holds them.
Bytes rgbOf(PictureRows& rows) {
    Bytes all;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(rows.width());
    for (PictureRows::Band band = rows.nextRgbBand(); band.count > 0; band = rows.nextRgbBand())
        all.insert(all.end(), band.rows, band.rows + band.count * rowBytes);
    return all;
}

// Decodes through the byte span, through a file as a picture is loaded, and as a file streamed a
// band at a time (with and without the copy of its bytes, and as red, green, blue bytes); all
// must agree.
std::optional<RasterImage> decodeBoth(const Bytes& file) {
    std::optional<RasterImage> fromSpan = decodePcx(file);
    test::TempDir dir;
    const std::string path = dir.file("picture.pcx");
    test::writeBytes(path, file);
    PcxReader reader;
    const bool loaded = reader.loadFromFile(path);
    EXPECT_EQ(loaded, fromSpan.has_value());
    EXPECT_EQ(reader.image(), fromSpan);

    const std::unique_ptr<PcxRowStream> stream = PcxRowStream::open(path);
    EXPECT_EQ(stream != nullptr, fromSpan.has_value());
    if (stream) {
        EXPECT_EQ(gathered(*stream), fromSpan);
    }
    Bytes copied;
    const std::unique_ptr<PcxRowStream> copying =
        PcxRowStream::open(path, [&copied](std::span<const std::uint8_t> bytes) {
            copied.insert(copied.end(), bytes.begin(), bytes.end());
            return true;
        });
    if (copying) {
        EXPECT_EQ(gathered(*copying), fromSpan);
        EXPECT_TRUE(copying->finish());
        EXPECT_EQ(copied, file);
    }
    if (const std::unique_ptr<PcxRowStream> rgb = PcxRowStream::open(path); rgb && fromSpan) {
        RasterRows reference(*fromSpan);
        const Bytes expected = rgbOf(reference);
        EXPECT_EQ(rgbOf(*rgb), expected);
        // As the PPM writer takes them, the planes perhaps woven on its own thread.
        const std::unique_ptr<PcxRowStream> written = PcxRowStream::open(path);
        std::ostringstream ppm;
        EXPECT_TRUE(writePpm(*written, ppm));
        const std::string body = ppm.str();
        EXPECT_EQ(
            Bytes(body.end() - static_cast<std::ptrdiff_t>(std::min(body.size(), expected.size())),
                  body.end()),
            expected);
    }
    return fromSpan;
}

Bytes eightBit(std::uint16_t width, std::uint16_t height, const Bytes& packed,
               std::uint16_t bytesPerLine = 0) {
    PcxHeaderFields f;
    f.xmax = static_cast<std::uint16_t>(width - 1);
    f.ymax = static_cast<std::uint16_t>(height - 1);
    f.bytesPerLine = bytesPerLine ? bytesPerLine : width;
    return concat(pcxHeader(f), packed);
}

Bytes rowsOf(const RasterImage& image) {
    Bytes all;
    for (std::int32_t y = 0; y < image.height(); ++y)
        all.insert(all.end(), image.row(y), image.row(y) + image.stride());
    return all;
}

struct RleCase {
    const char* name;
    std::uint16_t width, height;
    Bytes packed;
    Bytes expected;
};

TEST(PcxReader, UnpacksRunLengthData) {
    const Bytes worked = {0xC3, 0x41, 0x07, 0xC1, 0xC5, 0xC0, 0x99, 0x05};
    Bytes wideEarlyEnd(200, 0);
    std::fill_n(wideEarlyEnd.begin(), 5, 9);
    Bytes wideTrailingCount(200, 0);
    wideTrailingCount[0] = 1, wideTrailingCount[1] = 2;
    const RleCase cases[] = {
        {"worked example, 6 bytes", 6, 1, worked, {0x41, 0x41, 0x41, 0x07, 0xC5, 0x05}},
        {"worked example, 5 bytes", 5, 1, worked, {0x41, 0x41, 0x41, 0x07, 0xC5}},
        {"count 0 consumes its byte", 3, 1, {0xC0, 0xC7, 0x01, 0x02, 0x03}, {1, 2, 3}},
        {"run spans lines", 4, 2, {0xC6, 0x07, 0x01, 0x02}, {7, 7, 7, 7, 7, 7, 1, 2}},
        {"run cut at the buffer end", 2, 2, {0xFF, 0x33}, {0x33, 0x33, 0x33, 0x33}},
        {"data ends early", 3, 2, {0x05, 0xC2, 0x06}, {5, 6, 6, 0, 0, 0}},
        {"trailing count byte", 3, 1, {0x04, 0xC2}, {4, 0, 0}},
        // Wide enough for the bulk path, which stores ahead of the data.
        {"wide, data ends early", 100, 2, {0xC5, 0x09}, wideEarlyEnd},
        {"wide, trailing count byte", 200, 1, {0x01, 0x02, 0xC5}, wideTrailingCount},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = decodeBoth(eightBit(c.width, c.height, c.packed));
        ASSERT_TRUE(image);
        EXPECT_EQ(rowsOf(*image), c.expected);
    }
}

// Packed data of `length` bytes: runs of every count, or noise as writers pack it (a count of 1
// before each byte of 0xC0 or more) with a few other counts mixed in.
Bytes randomPacked(std::mt19937& random, std::size_t length, bool noise) {
    Bytes packed;
    while (packed.size() < length) {
        const auto b = static_cast<std::uint8_t>(random());
        if (!noise) {
            packed.push_back(random() % 3 ? b : static_cast<std::uint8_t>(0xC0 | b));
        } else if (random() % 500 == 0) {
            packed.push_back(static_cast<std::uint8_t>(0xC0 | (random() % 3 ? 0 : b)));
        } else if (random() % 40 == 0) {  // two equal neighbours
            packed.push_back(0xC2);
            packed.push_back(b);
        } else {
            if (b >= 0xC0) packed.push_back(0xC1);
            packed.push_back(b);
        }
    }
    return packed;
}

// The unpacking rule byte by byte: `size` bytes, zero where the data does not reach.
Bytes simplyUnpacked(const Bytes& packed, std::size_t size) {
    Bytes expected(size, 0);
    std::size_t in = 0, out = 0;
    while (out < size && in < packed.size()) {
        const std::uint8_t c = packed[in++];
        if (c < 0xC0) {
            expected[out++] = c;
        } else if (in < packed.size()) {
            const std::uint8_t v = packed[in++];
            for (unsigned n = c & 0x3F; n > 0 && out < size; --n) expected[out++] = v;
        }
    }
    return expected;
}

// The bulk unpacker against the simple rule on random data of every length, straight into the
// picture and (with padded lines, which go through a band buffer) across band boundaries.
TEST(PcxReader, BulkUnpackingMatchesTheSimpleRule) {
    std::mt19937 random(7);
    for (int round = 0; round < 460; ++round) {
        const bool banded = round >= 400;
        const auto width = static_cast<std::uint16_t>(1 + random() % 3000);
        const auto bytesPerLine =
            static_cast<std::uint16_t>(banded ? width + 1 + random() % 3 : width);
        const auto height = static_cast<std::uint16_t>(
            banded ? std::min(16384, 400000 / bytesPerLine + 1) : 1 + random() % 4);
        const Bytes packed = randomPacked(random, random() % (banded ? 60000 : 6000), round % 2);
        const Bytes stream = simplyUnpacked(packed, std::size_t{bytesPerLine} * height);
        Bytes expected;
        for (std::size_t y = 0; y < height; ++y)
            expected.insert(expected.end(), stream.begin() + y * bytesPerLine,
                            stream.begin() + y * bytesPerLine + width);
        auto image = decodePcx(eightBit(width, height, packed, bytesPerLine));
        ASSERT_TRUE(image);
        ASSERT_EQ(rowsOf(*image), expected) << "round " << round;
    }
}

// The stream reads the file a block (1 MiB) at a time: a count byte that is a block's last byte
// takes its value from the next block, and a run goes on across the block's end.
TEST(PcxReader, StreamCarriesRunsAcrossTheFilesBlocks) {
    constexpr std::size_t kBlock = 1 << 20;
    std::mt19937 random(11);
    for (const std::size_t countAt : {kBlock - 1, kBlock - 2, kBlock, 2 * kBlock - 1}) {
        SCOPED_TRACE(countAt);
        Bytes packed = randomPacked(random, 2 * kBlock + 5000, true);
        // Plain bytes up to the count, so the count sits exactly there.
        for (std::size_t i = countAt - 300; i < countAt; ++i) packed[i] = 0x11;
        packed[countAt] = 0xFF;
        packed[countAt + 1] = 0x42;
        const std::uint16_t width = 4000;
        const auto height = static_cast<std::uint16_t>(packed.size() / width + 2);
        const Bytes stream = simplyUnpacked(packed, std::size_t{width} * height);
        auto image = decodeBoth(eightBit(width, height, packed));
        ASSERT_TRUE(image);
        ASSERT_EQ(rowsOf(*image), stream);
    }
}

// A copying stream vouches for the bytes it copied: the palette it read first from the end of the
// file must be the end of what it copied, and a refusing copy fails the stream.
TEST(PcxReader, CopyingStreamFailsWhenTheFileChangesOrTheCopyRefuses) {
    test::TempDir dir;
    const std::string path = dir.file("picture.pcx");
    Bytes file = eightBit(3, 2, {1, 2, 3, 4, 5, 6});
    file.push_back(12);
    file.resize(file.size() + 768, 0x20);
    test::writeBytes(path, file);

    const auto keep = [](std::span<const std::uint8_t>) { return true; };
    auto changed = PcxRowStream::open(path, keep);
    ASSERT_TRUE(changed);
    file.back() = 0x21;  // the palette's last byte, after it was read
    test::writeBytes(path, file);
    EXPECT_FALSE(changed->finish());

    auto shrunk = PcxRowStream::open(path, keep);
    ASSERT_TRUE(shrunk);
    ASSERT_EQ(::truncate(path.c_str(), 200), 0);
    EXPECT_FALSE(shrunk->finish());

    test::writeBytes(path, file);
    auto refused = PcxRowStream::open(path, [](std::span<const std::uint8_t>) { return false; });
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->finish());
    auto fine = PcxRowStream::open(path, keep);
    ASSERT_TRUE(fine);
    EXPECT_TRUE(fine->finish());
}

// Streaming holds a band and a block of the file, not the picture: 16384 x 16384 at 8 bits (256
// MiB) decodes with no allocation above a few MiB.
TEST(PcxReader, StreamHoldsABandNotThePicture) {
    test::TempDir dir;
    const std::string path = dir.file("large.pcx");
    PcxHeaderFields f;
    f.xmax = 16383, f.ymax = 16383, f.bytesPerLine = 16384;
    Bytes packed;
    for (int i = 0; i < 16384 * 16384 / 63 + 1; ++i) packed.insert(packed.end(), {0xFF, 0x07});
    test::writeBytes(path, concat(pcxHeader(f), packed));
    test::resetLargestAllocation();
    auto stream = PcxRowStream::open(path);
    ASSERT_TRUE(stream);
    std::size_t rows = 0;
    for (auto band = stream->nextBand(); band.count > 0; band = stream->nextBand()) {
        ASSERT_EQ(band.rows[0], 7);
        rows += band.count;
    }
    EXPECT_EQ(rows, 16384u);
    EXPECT_LT(test::largestAllocation(), 2u << 20);
}

TEST(PcxReader, PaletteComesFromTheEndOfTheStream) {
    auto tailWith = [](std::uint8_t marker) {
        Bytes tail(769, 0);
        tail[0] = marker;
        tail[1 + 3 * 7] = 63, tail[2 + 3 * 7] = 0x7F, tail[3 + 3 * 7] = 1;
        return tail;
    };
    struct Case {
        const char* name;
        std::uint8_t version;
        Bytes tail;
        SplitColor color;
    } cases[] = {
        {"version 5, marker 12", 5, tailWith(12), makeSplitColor(63, 0x7F, 1)},
        {"version 2, marker 12", 2, tailWith(12), makeSplitColor(63, 0x7F, 1)},
        {"marker 10 is 6-bit", 5, tailWith(10), makeSplitColor(252, 0xFC, 4)},
        {"version 3", 3, tailWith(12), 0},
        {"marker 0", 5, tailWith(0), 0},
        {"stream of 768 bytes or less", 5, Bytes(500, 0x11), 0},
        {"768 bytes in all", 5, Bytes(768 - 132, 12), 0},
        // A file reader skips what lies between and reads the end on its own.
        {"far beyond the data", 5, concat(Bytes(5000, 0x55), tailWith(12)),
         makeSplitColor(63, 0x7F, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcxHeaderFields f;
        f.version = c.version;
        f.xmax = 1;
        f.bytesPerLine = 2;
        // Packed data, then junk the decoder never reaches, then the tail.
        Bytes file = concat(concat(pcxHeader(f), {0x07, 0x07, 0xAA, 0xBB}), c.tail);
        auto image = decodeBoth(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelColor(1, 0), c.color);
    }
}

TEST(PcxReader, ThreePlanesBecomeRgb) {
    PcxHeaderFields f;
    f.planes = 3;
    f.xmax = 1;
    f.ymax = 1;
    f.bytesPerLine = 2;
    // Per row: red line, green line, blue line.
    const Bytes packed = {0, 10, 0, 20, 0, 30, 1, 2, 3, 4, 5, 6};
    auto image = decodeBoth(concat(pcxHeader(f), packed));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelFormat(), PixelFormat::rgb24);
    EXPECT_EQ(image->pixelColor(1, 0), 10u + 20u * 256 + 30u * 65536);
    EXPECT_EQ(image->pixelColor(0, 1), makeSplitColor(1, 3, 5));
    EXPECT_EQ(image->pixelColor(1, 1), makeSplitColor(2, 4, 6));
}

// Run-length packing as writers do it: runs of up to 63, a count of 1 before a lone byte of 0xC0
// or more.
Bytes packed(const Bytes& raw) {
    Bytes out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
        if (n > 1 || raw[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
        out.push_back(raw[i]);
        i += n;
    }
    return out;
}

// Wide enough for every vector step and its leftovers, with padded lines; from noise, whose
// planes the PPM writer weaves on its own thread, and from long runs, woven as they are unpacked.
TEST(PcxReader, ThreePlanesBecomeRgbAtEveryWidth) {
    std::mt19937 random(5);
    for (const bool noise : {true, false})
        for (const std::uint16_t width : {1, 15, 16, 17, 63, 64, 65, 130, 1001}) {
            SCOPED_TRACE(testing::Message() << width << (noise ? " noise" : " runs"));
            const std::uint16_t height = 3;
            const auto bytesPerLine = static_cast<std::uint16_t>(width + width % 2);
            Bytes raw(std::size_t{3} * bytesPerLine * height);
            for (std::size_t i = 0; i < raw.size(); ++i)
                raw[i] = static_cast<std::uint8_t>(noise ? random() : i / 40 * 7);
            PcxHeaderFields f;
            f.planes = 3;
            f.xmax = static_cast<std::uint16_t>(width - 1);
            f.ymax = static_cast<std::uint16_t>(height - 1);
            f.bytesPerLine = bytesPerLine;
            auto image = decodeBoth(concat(pcxHeader(f), packed(raw)));
            ASSERT_TRUE(image);
            for (std::int32_t y = 0; y < height; ++y)
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::uint8_t* line = raw.data() + std::size_t{3} * bytesPerLine * y + x;
                    ASSERT_EQ(image->pixelColor(x, y),
                              makeSplitColor(line[0], line[bytesPerLine], line[2 * bytesPerLine]))
                        << x << ", " << y;
                }
        }
}

TEST(PcxReader, FourBitPlanesCombine) {
    PcxHeaderFields f;
    f.bitsPerPixel = 1;
    f.planes = 4;
    f.xmax = 2;  // width 3: the last byte holds a lone pixel
    f.ymax = 1;
    f.bytesPerLine = 1;
    for (std::uint8_t i = 0; i < 16; ++i)
        f.palette16.push_back({i, static_cast<std::uint8_t>(i * 2), 0});
    // Row 0: pixels 5, 10, 15. Row 1: pixels 1, 2, 8. One byte per plane, plane 0 is bit 0.
    const Bytes packed = {0xA0, 0x60, 0xA0, 0x60, 0x80, 0x40, 0x00, 0x20};
    auto image = decodeBoth(concat(pcxHeader(f), packed));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelFormat(), PixelFormat::indexed4);
    const int expected[2][3] = {{5, 10, 15}, {1, 2, 8}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image->pixelColor(x, y),
                      makeSplitColor(expected[y][x], expected[y][x] * 2, 0))
                << x << "," << y;
}

// GIMP and every other reader agree: the high nibble is the first pixel, no bits exchanged.
TEST(PcxReader, FourBitNibblesAreIndicesAsStored) {
    PcxHeaderFields f;
    f.bitsPerPixel = 4;
    f.xmax = 2;
    f.bytesPerLine = 2;
    for (std::uint8_t i = 0; i < 16; ++i)
        f.palette16.push_back({static_cast<std::uint8_t>(i * 16), 0, 0});
    auto image = decodeBoth(concat(pcxHeader(f), {0x13, 0x70}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(0, 0), makeSplitColor(0x10, 0, 0));
    EXPECT_EQ(image->pixelColor(1, 0), makeSplitColor(0x30, 0, 0));
    EXPECT_EQ(image->pixelColor(2, 0), makeSplitColor(0x70, 0, 0));
}

TEST(PcxReader, OneBitUsesTheHeaderPalette) {
    PcxHeaderFields f;
    f.bitsPerPixel = 1;
    f.xmax = 9;
    f.bytesPerLine = 2;
    f.palette16 = {{1, 2, 3}, {200, 100, 50}};
    auto image = decodeBoth(concat(pcxHeader(f), {0x81, 0x40}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(0, 0), makeSplitColor(200, 100, 50));
    EXPECT_EQ(image->pixelColor(1, 0), makeSplitColor(1, 2, 3));
    EXPECT_EQ(image->pixelColor(7, 0), makeSplitColor(200, 100, 50));
    EXPECT_EQ(image->pixelColor(9, 0), makeSplitColor(200, 100, 50));
}

TEST(PcxReader, SizeComesFromTheFullCoordinates) {
    PcxHeaderFields f;
    f.xmin = 10, f.xmax = 19;
    f.ymin = 65000, f.ymax = 65002;
    f.bytesPerLine = 10;
    auto image = decodeBoth(pcxHeader(f));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 10);
    EXPECT_EQ(image->height(), 3);
}

TEST(PcxReader, RefusedHeadersCostNoMemory) {
    // Long enough that a file is refused from its header before the rest is read.
    auto with = [](auto change) {
        PcxHeaderFields f;
        f.xmax = 9;
        f.ymax = 9;
        f.bytesPerLine = 10;
        change(f);
        return concat(pcxHeader(f), Bytes(2000, 0x01));
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string_view limit = {};  // the limit a message names; none for damage
    } cases[] = {
        {"2 bits per pixel", with([](auto& f) { f.bitsPerPixel = 2; })},
        {"8 bits, 2 planes", with([](auto& f) { f.planes = 2; })},
        {"manufacturer 0x0B", with([](auto& f) { f.manufacturer = 0x0B; })},
        {"xmax below xmin", with([](auto& f) { f.xmin = 5, f.xmax = 4; })},
        {"ymax below ymin", with([](auto& f) { f.ymin = 1, f.ymax = 0; })},
        {"short header", Bytes(127, 10)},
        {"8-bit line too short", with([](auto& f) { f.bytesPerLine = 9; })},
        {"1-bit line too short",
         with([](auto& f) { f.bitsPerPixel = 1, f.xmax = 8, f.bytesPerLine = 1; })},
        {"4-bit line too short",
         with([](auto& f) { f.bitsPerPixel = 4, f.xmax = 2, f.bytesPerLine = 1; })},
        {"4 planes, line too short",
         with([](auto& f) { f.bitsPerPixel = 1, f.planes = 4, f.xmax = 8, f.bytesPerLine = 1; })},
        {"wider than 65535", with([](auto& f) { f.xmax = 65535, f.bytesPerLine = 65535; }),
         "wider than 65535 pixels"},
        {"taller than 65535", with([](auto& f) { f.ymax = 65535; }), "taller than 65535 pixels"},
        {"unpacked size over 512 MiB", with([](auto& f) {
             f.planes = 3, f.xmax = 16383, f.ymax = 16383, f.bytesPerLine = 16384;
         }),
         "more than 512 MiB"},
        {"padding makes it over 512 MiB",
         with([](auto& f) { f.xmax = 99, f.ymax = 16383, f.bytesPerLine = 65535; }),
         "more than 512 MiB"},
        {"4-bit picture of 65535 x 65535 over 512 MiB", with([](auto& f) {
             f.bitsPerPixel = 4, f.xmax = 65534, f.ymax = 65534, f.bytesPerLine = 32768;
         }),
         "more than 512 MiB"},
    };
    test::TempDir dir;
    test::writeBytes(dir.file("good.pcx"), with([](auto&) {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("refused.pcx");
        test::writeBytes(path, c.file);
        PcxReader reader;
        ASSERT_TRUE(reader.loadFromFile(dir.file("good.pcx")));  // a failed load drops this image
        test::resetLargestAllocation();
        EXPECT_FALSE(reader.loadFromFile(path));
        EXPECT_LT(test::largestAllocation(), 1u << 20);
        EXPECT_FALSE(reader.image());
        EXPECT_EQ(reader.limit(), c.limit);
        std::string_view limit;
        EXPECT_FALSE(decodePcx(c.file, &limit));
        EXPECT_EQ(limit, c.limit);
    }
}

TEST(PcxReader, LoadsFilesAndRefusesMissingOnes) {
    test::TempDir dir;
    auto image = RasterImage::create(3, 2, PixelFormat::indexed8);
    ASSERT_TRUE(image);
    image->row(1)[2] = 200;
    image->palette()[200] = {9, 8, 7};
    const std::string path = dir.file("small.pcx");
    ASSERT_TRUE(writePcxFile(*image, path));

    PcxReader reader;
    EXPECT_TRUE(reader.loadFromFile(path));
    ASSERT_TRUE(reader.image());
    EXPECT_EQ(reader.image()->pixelColor(2, 1), makeSplitColor(9, 8, 7));
    EXPECT_FALSE(reader.loadFromFile(dir.file("missing.pcx")));
    EXPECT_FALSE(reader.image());
    EXPECT_FALSE(reader.loadFromFile(dir.path()));
    // A pipe named like a picture is refused at once, even with no writer at the other end.
    const std::string pipe = dir.file("pipe.pcx");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(reader.loadFromFile(pipe));
}

}  // namespace
}  // namespace tessivane
