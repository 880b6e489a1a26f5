#include "fontgen/glyph_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "tests/support/temp_dir.h"

namespace tessivane {

void PrintTo(const GlyphEntry& e, std::ostream* out) {
    *out << "(" << int(e.symbol) << ", " << e.x << ", " << e.width << ")";
}

namespace {

constexpr SplitColor kMagenta = makeSplitColor(255, 0, 255);

// An indexed8 strip from a column pattern: '.' is a separator column, '#' a content column whose
// only differing pixel is the bottom one (so a scan that stops early cannot see it).
RasterImage strip(const std::string& columns, std::int32_t height = 3) {
    auto image = RasterImage::create(static_cast<std::int32_t>(columns.size()), height,
                                     PixelFormat::indexed8);
    EXPECT_TRUE(image);
    image->palette()[1] = {255, 0, 255};
    for (std::int32_t y = 0; y < image->height(); ++y) {
        for (std::int32_t x = 0; x < image->width(); ++x) {
            const bool differs = columns[static_cast<std::size_t>(x)] == '#' && y == height - 1;
            image->row(y)[x] = differs ? 0 : 1;
        }
    }
    return image ? *image : RasterImage{};
}

// The picture's rows fed to a column scan `bandRows` at a time, as a stream would hand them out.
ColumnScan inBands(const RasterImage& image, SplitColor splitColor, std::int32_t bandRows) {
    ColumnScan scan(image.width(), image.pixelFormat(), image.palette(), splitColor);
    for (std::int32_t y = 0; y < image.height(); y += bandRows) {
        scan.addRows(image.row(y), static_cast<std::size_t>(std::min(bandRows, image.height() - y)),
                     image.stride());
    }
    return scan;
}

// Whatever the bands, the column scan cuts what the whole-picture scan cuts.
void expectBandsAgree(const RasterImage& image, std::string_view symbols, SplitColor splitColor,
                      const std::string& name) {
    const auto entries = scanGlyphs(image, symbols, splitColor);
    const auto spans = findGlyphs(image, splitColor);
    for (std::int32_t bandRows = 1; bandRows <= std::max(image.height(), 1); ++bandRows) {
        const ColumnScan scan = inBands(image, splitColor, bandRows);
        EXPECT_EQ(scan.entries(symbols), entries) << name << ", bands of " << bandRows;
        EXPECT_EQ(scan.glyphs(), spans) << name << ", bands of " << bandRows;
    }
}

TEST(GlyphScan, WorkedExample) {
    // Columns 0, 1, 5 and 8 are separators; pixel (2, 0) has the split colour, (2, 1) is black.
    auto image = RasterImage::create(9, 2, PixelFormat::rgb24);
    ASSERT_TRUE(image);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 9; ++x) {
            std::uint8_t* p = image->row(y) + 3 * x;
            const bool split = x == 0 || x == 1 || x == 5 || x == 8 || (x == 2 && y == 0);
            p[0] = p[2] = split ? 255 : 0;  // blue and red
        }
    }
    using E = std::vector<GlyphEntry>;
    EXPECT_EQ(scanGlyphs(*image, "AB", kMagenta), (E{{'A', 2, 3}, {'B', 6, 2}}));
    EXPECT_EQ(scanGlyphs(*image, "A", kMagenta), (E{{'A', 2, 3}}));
    EXPECT_EQ(scanGlyphs(*image, "ABC", kMagenta), (E{{'A', 2, 3}, {'B', 6, 2}}));
    image->row(1)[3 * 8] = 0;  // column 8 now holds a pixel of another colour
    EXPECT_EQ(scanGlyphs(*image, "AB", kMagenta), (E{{'A', 2, 3}, {'B', 6, 3}}));
}

TEST(GlyphScan, EdgeCases) {
    using E = std::vector<GlyphEntry>;
    struct Case {
        const char* name;
        std::string columns;
        std::string symbols;
        E expected;
    };
    const Case cases[] = {
        {"separators at the left, doubled between, glyph at the right edge", "..##...#.###", "abc",
         E{{'a', 2, 2}, {'b', 7, 1}, {'c', 9, 3}}},
        {"glyph at column 0", "##.#", "ab", E{{'a', 0, 2}, {'b', 3, 1}}},
        {"no separator: one glyph of the whole width", "#####", "xyz", E{{'x', 0, 5}}},
        {"only separators", "....", "ab", E{}},
        {"more glyphs than symbols: the leftmost ones", "#.#.#.#", "ab",
         E{{'a', 0, 1}, {'b', 2, 1}}},
        {"fewer glyphs than symbols", "#.#", "abcdef", E{{'a', 0, 1}, {'b', 2, 1}}},
        {"empty symbols", "#.#", "", E{}},
        {"a space is a symbol like any other", "#.#.#", "a c",
         E{{'a', 0, 1}, {' ', 2, 1}, {'c', 4, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanGlyphs(strip(c.columns), c.symbols, kMagenta), c.expected) << c.name;
        expectBandsAgree(strip(c.columns, 5), c.symbols, kMagenta, c.name);
    }
    EXPECT_TRUE(scanGlyphs(RasterImage{}, "abc", kMagenta).empty()) << "no picture";
}

TEST(GlyphScan, WideGlyphsAndLongStrips) {
    EXPECT_EQ(scanGlyphs(strip("." + std::string(700, '#') + ".", 1), "W", kMagenta),
              (std::vector<GlyphEntry>{{'W', 1, 700}}));

    // 200 glyphs of varying widths, symbol g with glyph g; run twice to show nothing carries over.
    std::string columns, symbols;
    std::vector<GlyphEntry> expected;
    for (int g = 0; g < 200; ++g) {
        columns += std::string(1 + g % 3, '.');
        const int width = 1 + g % 7;
        expected.push_back(
            {static_cast<std::uint8_t>(33 + g), static_cast<std::int32_t>(columns.size()), width});
        columns += std::string(static_cast<std::size_t>(width), '#');
        symbols += static_cast<char>(33 + g);
    }
    const RasterImage image = strip(columns + ".##.###");  // two more glyphs than symbols
    EXPECT_EQ(scanGlyphs(image, symbols, kMagenta), expected);
    EXPECT_EQ(scanGlyphs(image, symbols, kMagenta), expected);
}

// Every glyph, symbol or not, is where the scan cuts it: the window's boxes and counts.
TEST(GlyphScan, FindGlyphsListsEveryGlyphTheScanWouldCut) {
    using S = std::vector<GlyphSpan>;
    EXPECT_EQ(findGlyphs(strip("..##...#.###"), kMagenta), (S{{2, 2}, {7, 1}, {9, 3}}));
    EXPECT_EQ(findGlyphs(strip("##.#"), kMagenta), (S{{0, 2}, {3, 1}}));
    EXPECT_EQ(findGlyphs(strip("...."), kMagenta), S{});
    EXPECT_EQ(findGlyphs(RasterImage{}, kMagenta), S{});
    const RasterImage many = strip("#.##.#.###.#");
    const auto spans = findGlyphs(many, kMagenta);
    const auto entries = scanGlyphs(many, "abc", kMagenta);
    ASSERT_EQ(spans.size(), 5u);
    for (std::size_t g = 0; g < entries.size(); ++g) {
        EXPECT_EQ(spans[g], (GlyphSpan{entries[g].x, entries[g].width}));
    }
}

TEST(GlyphScan, PairingSummarySaysWhatIsMissing) {
    EXPECT_EQ(pairingSummary(94, 94, ""), "94 glyphs, 94 symbols");
    EXPECT_EQ(pairingSummary(1, 1, ""), "1 glyph, 1 symbol");
    EXPECT_EQ(pairingSummary(10, 12, "AB"), "10 glyphs, 12 symbols; symbols left over: \"AB\"");
    EXPECT_EQ(pairingSummary(12, 10, ""), "12 glyphs, 10 symbols; 2 glyphs without a symbol");
    EXPECT_EQ(pairingSummary(3, 2, ""), "3 glyphs, 2 symbols; 1 glyph without a symbol");
}

TEST(GlyphScan, ColorsCompareExactlyInEveryFormat) {
    // Column 0: split colour; column 1: blue off by one in its last row; column 2: split colour.
    // Both palette entries 1 and 2 have the split colour, entry 3 is the near miss.
    const SplitColor c = makeSplitColor(200, 100, 50);
    for (const PixelFormat format :
         {PixelFormat::indexed1, PixelFormat::indexed4, PixelFormat::indexed8, PixelFormat::rgb24,
          PixelFormat::screen}) {
        auto image = RasterImage::create(3, 4, format);
        ASSERT_TRUE(image);
        std::vector<GlyphEntry> expected = {{'x', 1, 1}};
        if (format == PixelFormat::indexed1) {
            // Two entries only: 1 is the split colour, 0 the near miss.
            image->palette()[1] = {200, 100, 50};
            image->palette()[0] = {200, 100, 51};
            for (std::int32_t y = 0; y < 4; ++y) image->row(y)[0] = y == 3 ? 0xA0 : 0xE0;
        } else if (format == PixelFormat::indexed4) {
            image->palette()[1] = image->palette()[2] = {200, 100, 50};
            image->palette()[3] = {200, 100, 51};
            for (std::int32_t y = 0; y < 4; ++y) {
                image->row(y)[0] = y == 3 ? 0x13 : 0x12;
                image->row(y)[1] = 0x20;
            }
        } else if (format == PixelFormat::indexed8) {
            image->palette()[1] = image->palette()[2] = {200, 100, 50};
            image->palette()[3] = {200, 100, 51};
            for (std::int32_t y = 0; y < 4; ++y) {
                image->row(y)[0] = 1, image->row(y)[1] = y == 3 ? 3 : 2, image->row(y)[2] = 2;
            }
        } else {
            const std::int32_t step = format == PixelFormat::rgb24 ? 3 : 4;
            for (std::int32_t y = 0; y < 4; ++y) {
                for (std::int32_t x = 0; x < 3; ++x) {
                    std::uint8_t* p = image->row(y) + step * x;
                    p[0] = (x == 1 && y == 3) ? 51 : 50, p[1] = 100, p[2] = 200;
                    if (step == 4) p[3] = 0x5A;  // the unused byte must not matter
                }
            }
        }
        EXPECT_EQ(scanGlyphs(*image, "x", c), expected) << "format " << int(format);
        expectBandsAgree(*image, "x", c, "format " + std::to_string(int(format)));
    }
}

// The span-wise scan must agree with the plain definition (a column is a separator when every
// pixelColor equals the split colour) on random pictures in every format.
TEST(GlyphScan, AgreesWithPixelByPixelClassification) {
    std::mt19937 random(7);
    for (const PixelFormat format :
         {PixelFormat::indexed1, PixelFormat::indexed4, PixelFormat::indexed8, PixelFormat::rgb24,
          PixelFormat::screen}) {
        for (int round = 0; round < 20; ++round) {
            const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 60);
            const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 5);
            auto image = RasterImage::create(width, height, format);
            ASSERT_TRUE(image);
            for (Rgb& entry : image->palette()) entry = random() % 2 ? Rgb{9, 9, 9} : Rgb{9, 9, 8};
            // Mostly split-coloured pixels, so that separators are common.
            for (auto& byte : image->bytes()) {
                byte =
                    random() % 8
                        ? (format == PixelFormat::rgb24 || format == PixelFormat::screen ? 9 : 0xFF)
                        : static_cast<std::uint8_t>(random());
            }
            if (!image->palette().empty()) image->palette().back() = {9, 9, 9};
            const SplitColor c = makeSplitColor(9, 9, 9);

            std::vector<GlyphEntry> expected;
            std::string symbols(64, 's');
            bool inside = false;
            for (std::int32_t x = 0; x < width; ++x) {
                bool separator = true;
                for (std::int32_t y = 0; y < height; ++y) separator &= image->pixelColor(x, y) == c;
                if (!separator && inside) ++expected.back().width;
                if (!separator && !inside) expected.push_back({'s', x, 1});
                inside = !separator;
            }
            EXPECT_EQ(scanGlyphs(*image, symbols, c), expected)
                << "format " << int(format) << " round " << round;
            expectBandsAgree(
                *image, symbols, c,
                "format " + std::to_string(int(format)) + " round " + std::to_string(round));
        }
    }
}

// A PCX taller than one band, read as a stream: a column that differs only in the last row of a
// band, the first row of the next or the picture's last row is no separator, in every layout
// the reader unpacks (one plane, padded lines, planes interleaved).
TEST(GlyphScan, AStreamedPcxCutsWhatTheWholePictureCuts) {
    test::TempDir dir;
    const struct {
        PixelFormat format;
        PcxLayoutKind layout;
        std::int32_t width;
        std::int32_t height;  // several bands of the layout's lines
    } cases[] = {
        {PixelFormat::indexed8, PcxLayoutKind::bits8, 64, 30000},
        {PixelFormat::indexed8, PcxLayoutKind::bits8, 63, 30000},  // lines padded to even length
        {PixelFormat::rgb24, PcxLayoutKind::bits8planes3, 40, 30000},
        {PixelFormat::indexed4, PcxLayoutKind::bits1planes4, 50, 30000},
        {PixelFormat::indexed1, PcxLayoutKind::bits1, 70, 60000},
    };
    for (const auto& c : cases) {
        const std::string name =
            "format " + std::to_string(int(c.format)) + " width " + std::to_string(c.width);
        const std::int32_t height = c.height;
        auto image = RasterImage::create(c.width, height, c.format);
        ASSERT_TRUE(image);
        const bool indexed = c.format != PixelFormat::rgb24;
        if (indexed) image->palette()[1] = {255, 0, 255};
        auto set = [&](std::int32_t x, std::int32_t y, bool split) {
            std::uint8_t* row = image->row(y);
            switch (c.format) {
                case PixelFormat::indexed1: {
                    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
                    row[x >> 3] = split ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
                    break;
                }
                case PixelFormat::indexed4: {
                    const int shift = (x & 1) ? 0 : 4;
                    row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) |
                                                            ((split ? 1 : 0) << shift));
                    break;
                }
                case PixelFormat::indexed8:
                    row[x] = split ? 1 : 0;
                    break;
                default:
                    row[3 * x] = row[3 * x + 2] = split ? 255 : 0;
                    row[3 * x + 1] = 0;
            }
        };
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) set(x, y, x % 4 != 1);
        }
        // The stream's bands: the rows of its first one tell where they end.
        const std::string path = dir.file("tall.pcx");
        PcxWriteOptions options;
        options.layout = c.layout;
        ASSERT_TRUE(writePcxFile(*image, path, options)) << name;
        const std::unique_ptr<PcxRowStream> probe = PcxRowStream::open(path);
        ASSERT_TRUE(probe) << name;
        const auto band = static_cast<std::int32_t>(probe->nextBand().count);
        ASSERT_LT(2 * band, height) << name;
        set(3, band - 1, false);
        set(7, band, false);
        set(11, 2 * band, false);
        set(15, height - 1, false);
        ASSERT_TRUE(writePcxFile(*image, path, options)) << name;

        const std::unique_ptr<PcxRowStream> stream = PcxRowStream::open(path);
        ASSERT_TRUE(stream) << name;
        const ColumnScan scan = scanRows(*stream, kMagenta);
        const auto spans = findGlyphs(*image, kMagenta);
        EXPECT_EQ(scan.glyphs(), spans) << name;
        EXPECT_EQ(scan.entries(std::string(200, 'g')),
                  scanGlyphs(*image, std::string(200, 'g'), kMagenta))
            << name;
        // Each planted pixel made its column a glyph of its own.
        for (const std::int32_t x : {3, 7, 11, 15}) {
            EXPECT_NE(std::find(spans.begin(), spans.end(), GlyphSpan{x, 1}), spans.end())
                << name << " column " << x;
        }
    }
}

}  // namespace
}  // namespace tessivane
