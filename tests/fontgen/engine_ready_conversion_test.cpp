/*
 * Converts small drawn pictures to 8-bit PCX files and checks the palette layout, the choice of
 * the transparent colour and the warnings. Pictures come from drawn() or manyColors() and go
 * through convert(), which also sends each successful result to expectReadsBackAlike(), so a test
 * gets the file checks along with its own. The layout checked throughout is index 0 for
 * transparent pixels, glyph colours from 255 downwards and the split colour in an entry of its own
 * below them. separators() compares the columns a picture is cut at before and after, since a
 * changed column would change the glyphs.
 */
#include "fontgen/engine_ready_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "image/engine_pcx.h"
#include "image/engine_ready.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "tests/image/test_support.h"

namespace tessivane {
namespace {

using test::Bytes;

struct Pixel {
    std::uint8_t r, g, b, a;
};

// The colours of the drawings below. Lower case and symbols are opaque; '.' and ',' are fully
// transparent black and white, 'h' has alpha 127 and 'H' alpha 128.
const std::map<char, Pixel>& legend() {
    static const std::map<char, Pixel> colors = {
        {'.', {0, 0, 0, 0}},         {',', {255, 255, 255, 0}}, {'m', {255, 0, 255, 255}},
        {'#', {255, 255, 255, 255}}, {'r', {200, 0, 0, 255}},   {'g', {0, 160, 0, 255}},
        {'k', {0, 0, 0, 255}},       {'h', {200, 0, 0, 127}},   {'H', {200, 0, 0, 128}},
        {'M', {255, 0, 255, 0}},  // transparent, with the split colour's red, green and blue
    };
    return colors;
}

// A picture drawn with the legend, row by row: rgba32, or rgb24 with alpha dropped.
RasterImage drawn(std::initializer_list<const char*> rows, bool alpha = true) {
    // The first row sets the width, so there must be at least one row. A longer row is cut to that
    // width; a shorter one meets its terminating zero, for which at() throws.
    const auto width = static_cast<std::int32_t>(std::string_view(*rows.begin()).size());
    RasterImage image = *RasterImage::create(width, static_cast<std::int32_t>(rows.size()),
                                             alpha ? PixelFormat::rgba32 : PixelFormat::rgb24);
    std::int32_t y = 0;
    for (const char* row : rows) {
        std::uint8_t* out = image.row(y++);
        for (std::int32_t x = 0; x < width; ++x) {
            const Pixel p = legend().at(row[x]);
            std::uint8_t* at = out + (alpha ? 4 : 3) * x;
            // The image stores blue first, then green and red, while Pixel lists red first, so the
            // order is turned round here. An rgb24 pixel is three bytes wide and gets no alpha.
            at[0] = p.b, at[1] = p.g, at[2] = p.r;
            if (alpha) at[3] = p.a;
        }
    }
    return image;
}

// The low byte comes first: bytes 34 12 give 0x1234. There is no bounds check, so the caller makes
// sure that at + 1 lies inside the data.
unsigned le16(const Bytes& b, std::size_t at) {
    return b[at] | (unsigned{b[at + 1]} << 8);
}

// One byte is one pixel here, so the image must be indexed8. Pixel (x, y) lands at y * width + x,
// which is how the tests below pick single pixels.
std::vector<std::uint8_t> indices(const RasterImage& image) {
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < image.height(); ++y)
        out.insert(out.end(), image.row(y), image.row(y) + image.width());
    return out;
}

// Columns whose every pixel has the split colour: what the glyph scan cuts at.
std::vector<bool> separators(const RasterImage& image, SplitColor split) {
    // Each column starts out as a separator, and a single pixel of another colour clears it.
    std::vector<bool> out(static_cast<std::size_t>(image.width()), true);
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != split) out[static_cast<std::size_t>(x)] = false;
    return out;
}

bool havePcxtoppm() {
    // The static keeps the first answer, so the shell is started once and not for each converted
    // picture.
    static const bool found = std::system("command -v pcxtoppm >/dev/null 2>&1") == 0;
    return found;
}

// netpbm's reading of a PCX file, as red, green, blue bytes.
std::optional<Bytes> pcxtoppm(const Bytes& pcx) {
    // The directory object must outlive both the command and the reading of its output, so it is
    // declared first.
    test::TempDir dir;
    test::writeBytes(dir.file("in.pcx"), pcx);
    const std::string command =
        "pcxtoppm '" + dir.file("in.pcx") + "' > '" + dir.file("out.ppm") + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    const Bytes ppm = test::readBytes(dir.file("out.ppm"));
    // The header is short text in front of binary pixels, so 64 bytes are enough to parse it. The
    // min keeps the range inside a shorter file.
    std::istringstream header(
        std::string(ppm.begin(), ppm.begin() + std::min<std::size_t>(ppm.size(), 64)));
    std::string magic;
    unsigned w = 0, h = 0, maxValue = 0;
    header >> magic >> w >> h >> maxValue;
    // P6 is the binary form, and a maximum of 255 means one byte per sample. Otherwise the bytes
    // after the header could not be compared directly.
    if (magic != "P6" || maxValue != 255) return std::nullopt;
    // Exactly one whitespace byte separates the maximum from the pixels. After the last number the
    // stream stands on that byte, so the pixels start one further on.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    return Bytes(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
}

// The file is engine-ready and every reader sees the converter's picture in it.
void expectReadsBackAlike(const EngineReadyPicture& converted) {
    // An ASSERT in this helper leaves the helper alone, not the test: the failure is recorded and
    // convert() still returns the picture.
    const Bytes& pcx = converted.pcx;
    EXPECT_TRUE(checkEngineReady(pcx).ready())
        << describeEngineProblem(checkEngineReady(pcx).problem);
    // 128 bytes of header plus 769 of palette, a marker byte and 256 times 3 colour bytes, make
    // 897. The reads at offsets 1, 66 and 67 rely on this check.
    ASSERT_GE(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[1], 5) << "version";
    // PCX wants an even number of bytes per line, so a picture 3 pixels wide needs at least 4
    // bytes in each line.
    EXPECT_EQ(le16(pcx, 66) % 2, 0u) << "bytes per line";
    EXPECT_EQ(converted.image.pixelFormat(), PixelFormat::indexed8);

    const auto ours = decodePcx(pcx);
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, converted.image) << "our reader";
    // A second decoder reads the same bytes, since agreement with our own reader would not show
    // that the engines see the same indexes and palette.
    const EnginePcx engine = decodePcxAsEngine(pcx);
    ASSERT_TRUE(engine.picture) << engine.error;
    EXPECT_EQ(engine.picture->indexes, indices(converted.image)) << "the engines' decoder";
    EXPECT_EQ(engine.notes.runsCut, 0u);
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(engine.picture->palette[i], converted.image.palette()[i]) << "entry " << i;
    // This comparison needs netpbm. Where the tool is not installed it is left out, and the checks
    // above still count.
    if (havePcxtoppm()) {
        const auto rgb = pcxtoppm(pcx);
        ASSERT_TRUE(rgb);
        Bytes expected;
        // The PPM holds colours and no indexes, so each index is looked up in the palette first,
        // in the red, green, blue order of that format.
        for (const std::uint8_t index : indices(converted.image)) {
            const Rgb c = converted.image.palette()[index];
            expected.insert(expected.end(), {c.red, c.green, c.blue});
        }
        EXPECT_TRUE(*rgb == expected) << "pcxtoppm";
    }
}

// An omitted transparent colour stays empty, which leaves the choice to the converter.
EngineReadyOptions with(std::optional<SplitColor> split, std::optional<SplitColor> transparent = {},
                        bool dither = false) {
    EngineReadyOptions options;
    options.splitColor = split;
    options.transparentColor = transparent;
    options.dither = dither;
    return options;
}

EngineReadyPicture convert(const RasterImage& picture, EngineReadyOptions options = {}) {
    // A failed conversion is recorded as a test failure and an empty picture is returned, so the
    // caller goes on to its own checks. A test that wants a failure therefore calls
    // convertToEngineReady directly.
    EngineReadyResult result = convertToEngineReady(picture, options);
    EXPECT_TRUE(result.picture) << result.error;
    if (!result.picture) return {};
    expectReadsBackAlike(*result.picture);
    return std::move(*result.picture);
}

// These are the legend's m, k, #, r and g, with the same red, green and blue. A change to one of
// them has to be made in both places.
constexpr SplitColor kMagenta = makeSplitColor(255, 0, 255);
constexpr SplitColor kBlack = makeSplitColor(0, 0, 0);
constexpr SplitColor kWhite = makeSplitColor(255, 255, 255);
constexpr SplitColor kRed = makeSplitColor(200, 0, 0);
constexpr SplitColor kGreen = makeSplitColor(0, 160, 0);

TEST(EngineReadyConversion, AlphaBelow128IsIndexZeroAndTheGlyphColorsTakeTheTop) {
    // Black is the colour of nine transparent pixels, against one white (',') and one red ('h'),
    // so entry 0 becomes black. 'h' with alpha 127 is transparent and 'H' with 128 is opaque,
    // which puts both sides of the limit next to each other.
    const RasterImage strip = drawn({
        "m.#.m.rr.m",
        "m###m.rg.m",
        "m.#.m,hH.m",
    });
    const EngineReadyPicture out = convert(strip, with(kMagenta));
    EXPECT_EQ(out.transparency, TransparencySource::alpha);
    EXPECT_EQ(out.transparentColor, kBlack) << "the most frequent transparent colour";
    for (std::int32_t y = 0; y < strip.height(); ++y) {
        for (std::int32_t x = 0; x < strip.width(); ++x) {
            // Byte 3 of the four is the alpha. The test is made in both directions: a clear pixel
            // must be index 0, and an opaque one must not be.
            const bool clear = strip.row(y)[4 * x + 3] < 128;
            EXPECT_EQ(out.image.row(y)[x] == 0, clear) << x << "," << y;
            if (!clear) {
                EXPECT_EQ(out.image.pixelColor(x, y), strip.pixelColor(x, y));
            }
        }
    }
    // In the order they first appear, from 255 down; the split colour below them.
    const auto& palette = out.image.palette();
    EXPECT_EQ(palette[255], (Rgb{255, 255, 255}));
    EXPECT_EQ(palette[254], (Rgb{200, 0, 0}));
    EXPECT_EQ(palette[253], (Rgb{0, 160, 0}));
    // Magenta is the first colour in the picture, yet it comes after the three glyph colours. It
    // counts among the four source colours but not as a glyph colour.
    EXPECT_EQ(palette[252], (Rgb{255, 0, 255}));
    EXPECT_EQ(out.glyphColors, 3);
    EXPECT_EQ(smallestColorsFor(out.glyphColors), 16);
    EXPECT_EQ(out.sourceColors, 4u);
    EXPECT_FALSE(out.quantized);
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_EQ(separators(out.image, kMagenta), separators(strip, kMagenta));
}

// The strip has 12 magenta, 6 black and 4 white pixels. Without a split colour magenta wins and
// black and white remain as two glyph colours; with the magenta columns left out black wins by 6
// to 4 and white alone remains.
TEST(EngineReadyConversion, TheTransparentColorByChoiceOrByCount) {
    // Magenta is the most frequent colour, black the most frequent outside the split columns.
    const RasterImage strip = drawn(
        {
            "mmmkk#kkmmm",
            "mmmk###kmmm",
        },
        false);
    struct Case {
        const char* name;
        EngineReadyOptions options;
        SplitColor transparent;
        TransparencySource source;
        int glyphColors;
    } cases[] = {
        {"no split colour", {}, kMagenta, TransparencySource::mostFrequent, 2},
        {"split columns left out", with(kMagenta), kBlack, TransparencySource::mostFrequent, 1},
        {"named", with(kMagenta, kWhite), kWhite, TransparencySource::named, 1},
        {"named as the split colour", with(kMagenta, kMagenta), kMagenta, TransparencySource::named,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineReadyPicture out = convert(strip, c.options);
        EXPECT_EQ(out.transparency, c.source);
        EXPECT_EQ(out.transparentColor, c.transparent);
        EXPECT_EQ(out.glyphColors, c.glyphColors);
        for (std::int32_t y = 0; y < strip.height(); ++y)
            for (std::int32_t x = 0; x < strip.width(); ++x) {
                // Index 0 and the transparent colour must go together both ways, so no other
                // colour may slip into entry 0.
                EXPECT_EQ(out.image.row(y)[x] == 0, strip.pixelColor(x, y) == c.transparent);
                EXPECT_EQ(out.image.pixelColor(x, y), strip.pixelColor(x, y));
            }
        // Without a split colour there are no columns to cut at, so there is nothing to compare.
        if (c.options.splitColor) {
            EXPECT_EQ(separators(out.image, kMagenta), separators(strip, kMagenta));
        }
    }
}

TEST(EngineReadyConversion, ANamedColorJoinsTheAlphaAndOneMissingIsSaid) {
    const RasterImage strip = drawn({"m.rk.m#m"});
    const EngineReadyPicture out = convert(strip, with(kMagenta, kBlack));
    EXPECT_EQ(out.transparency, TransparencySource::alpha);
    // Pixel 3 is the opaque 'k'. Its alpha would keep it, but naming black as transparent sends it
    // to index 0 beside the '.' pixels, which leaves red and white as the glyph colours.
    EXPECT_EQ(indices(out.image)[3], 0) << "the opaque black";
    EXPECT_EQ(out.glyphColors, 2);
    EXPECT_TRUE(out.warnings.empty());

    // A named colour that is not in the picture is no error: the conversion succeeds and carries
    // one warning, with green 160 written as A0.
    const EngineReadyPicture missing = convert(strip, with({}, kGreen));
    ASSERT_EQ(missing.warnings.size(), 1u);
    EXPECT_EQ(missing.warnings[0], "the transparent colour #00A000 does not occur in the picture");
}

TEST(EngineReadyConversion, TheSplitColorNeverStandsForAnythingElse) {
    // Transparent pixels that keep the split colour's red, green and blue, and the split colour
    // inside a glyph: the converted picture still cuts into the same glyphs.
    const RasterImage strip = drawn({
        "mMMrMm#Mm",
        "mMrmrm#Mm",
        "mMMrMm#Mm",
    });
    // Columns 1 and 7 are transparent from top to bottom. If entry 0 took magenta from them they
    // would turn into split columns, so entry 0 must have another colour.
    const EngineReadyPicture out = convert(strip, with(kMagenta));
    EXPECT_NE(out.transparentColor, kMagenta);
    EXPECT_EQ(separators(out.image, kMagenta), separators(strip, kMagenta));
    // The magenta pixel in the middle of column 3 has red above and below it, so that column is no
    // separator and magenta counts as a glyph colour too. It still gets a single palette entry.
    EXPECT_EQ(out.glyphColors, 3) << "red, magenta and white";
    int magentaEntries = 0;
    for (const Rgb& c : out.image.palette()) magentaEntries += c == Rgb{255, 0, 255} ? 1 : 0;
    EXPECT_EQ(magentaEntries, 1);

    // The split colour named transparent in a picture with alpha: entry 0 also holds the pixels
    // transparent by their alpha, so it cannot take the split colour (found by fuzzing).
    const RasterImage named = drawn({"hrmmh", "h#mmm"});
    // Columns 2 and 3 are the separators. Column 0 is transparent by alpha, so a magenta entry 0
    // would add it as a third and change the cutting.
    const EngineReadyPicture both = convert(named, with(kMagenta, kMagenta));
    EXPECT_EQ(separators(both.image, kMagenta), separators(named, kMagenta));
    EXPECT_EQ(indices(both.image)[0], 0);
    // Index 9 is the last pixel of the second row. Its column has a transparent pixel above, so it
    // is no split column, and the named magenta goes to index 0 there.
    EXPECT_EQ(indices(both.image)[9], 0) << "magenta in a glyph column";
    EXPECT_TRUE(both.warnings.empty());
}

TEST(EngineReadyConversion, APalettePictureKeepsItsOrderFromTheTop) {
    // Entries 1 to 3 hold the glyph colours, 4 the split colour, 0 the dark blue background: they
    // move to the top in their order. A palette already laid out that way keeps every index.
    // The unused entries are black like the glyph colour in entry 3, and must not count.
    for (const bool laidOut : {false, true}) {
        SCOPED_TRACE(laidOut ? "laid out for the banks" : "colours at the bottom");
        RasterImage strip = *RasterImage::create(7, 2, PixelFormat::indexed8);
        const std::uint8_t white = laidOut ? 253 : 1, red = laidOut ? 254 : 2,
                           black = laidOut ? 255 : 3, split = laidOut ? 252 : 4;
        strip.palette()[0] = {0, 0, 64};
        strip.palette()[white] = {255, 255, 255};
        strip.palette()[red] = {200, 0, 0};
        strip.palette()[split] = {255, 0, 255};
        // Columns 0, 3 and 6 are split columns. Outside them the dark blue of entry 0 occurs three
        // times, white and red twice and black once, so dark blue is chosen as the most frequent.
        const std::uint8_t pixels[2][7] = {{split, white, 0, split, red, black, split},
                                           {split, 0, white, split, red, 0, split}};
        for (int y = 0; y < 2; ++y) std::copy(pixels[y], pixels[y] + 7, strip.row(y));

        const EngineReadyPicture out = convert(strip, with(kMagenta));
        EXPECT_EQ(out.transparentColor, makeSplitColor(0, 0, 64));
        EXPECT_EQ(out.image.palette()[255], (Rgb{0, 0, 0}));
        EXPECT_EQ(out.image.palette()[254], (Rgb{200, 0, 0}));
        EXPECT_EQ(out.image.palette()[253], (Rgb{255, 255, 255}));
        EXPECT_EQ(out.image.palette()[252], (Rgb{255, 0, 255}));
        // Only the layout with the colours at the top can keep its indexes. In the other one white
        // moves from 1 to 253, for example, and just the visible colours stay equal.
        if (laidOut) {
            EXPECT_EQ(indices(out.image), indices(strip));
        }
        EXPECT_TRUE(test::samePixels(out.image, strip));
    }
}

// A strip of `colours` distinct glyph colours on black, with magenta split columns at both ends.
RasterImage manyColors(int colors) {
    // Each inner column carries two colours, in rows 0 and 1, and the two extra columns are the
    // split ones. 254 colours give 2 + 127 = 129 columns, and an odd number is rounded up.
    const int width = 2 + (colors + 1) / 2;
    RasterImage image = *RasterImage::create(width, 4, PixelFormat::rgb24);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + 3 * x;
            const bool split = x == 0 || x == width - 1;
            // n numbers the colours down and then across: column 1 has 0 and 1, column 2 has 2 and
            // 3. With an odd count the last lower pixel has n equal to colors and becomes
            // background.
            const int n = 2 * (x - 1) + (y & 1);
            if (split) {
                p[0] = 255, p[1] = 0, p[2] = 255;
            } else if (y >= 2 || n >= colors) {
                p[0] = p[1] = p[2] = 0;  // the background
            } else {
                // Spread over the cube, away from black and magenta.
                p[2] = static_cast<std::uint8_t>(40 + (n * 37) % 200);
                p[1] = static_cast<std::uint8_t>(30 + (n * 11) % 220);
                p[0] = static_cast<std::uint8_t>(20 + n % 7 * 30);
            }
        }
    }
    return image;
}

TEST(EngineReadyConversion, PixelArtOf255ColorsStaysExact) {
    // 254 glyph colours and the split colour's own entry fill 1..255.
    const RasterImage strip = manyColors(254);
    const EngineReadyPicture out = convert(strip, with(kMagenta));
    EXPECT_FALSE(out.quantized);
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_EQ(out.glyphColors, 254);
    EXPECT_EQ(smallestColorsFor(out.glyphColors), 255);
    EXPECT_TRUE(test::samePixels(out.image, strip));

    // 256 colours, one of them named transparent: 255 glyph colours fill 1..255.
    RasterImage square = *RasterImage::create(16, 16, PixelFormat::rgb24);
    // Blue rises from 0 to 255 while green falls, so the 256 pixels have 256 different colours.
    // The bytes are filled as one run, 48 to a row.
    for (std::size_t i = 0; i < 256; ++i) {
        std::uint8_t* p = square.bytes().data() + 3 * i;
        p[0] = static_cast<std::uint8_t>(i), p[1] = static_cast<std::uint8_t>(255 - i), p[2] = 7;
    }
    // The named colour is that of pixel 0, with red 7, green 255 and blue 0. No split colour needs
    // an entry, so the other 255 colours just fit without reduction.
    const EngineReadyPicture full = convert(square, with({}, makeSplitColor(7, 255, 0)));
    EXPECT_FALSE(full.quantized);
    EXPECT_EQ(full.glyphColors, 255);
    EXPECT_EQ(full.image.row(0)[0], 0);
    EXPECT_TRUE(test::samePixels(full.image, square));
}

TEST(EngineReadyConversion, MoreThan255ColorsAreReducedAndSaidSo) {
    const RasterImage strip = manyColors(300);
    for (const bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dithered" : "not dithered");
        const EngineReadyPicture out = convert(strip, with(kMagenta, {}, dither));
        EXPECT_TRUE(out.quantized);
        EXPECT_EQ(out.sourceColors, 301u) << "300 glyph colours and the split colour";
        ASSERT_EQ(out.warnings.size(), 1u);
        EXPECT_NE(out.warnings[0].find("the picture has 301 colours besides the transparent one"),
                  std::string::npos)
            << out.warnings[0];
        EXPECT_NE(out.warnings[0].find(dither ? "dithered" : "without dithering"),
                  std::string::npos);
        // Of the 256 entries one is for transparency and one for the split colour, so 254 is the
        // ceiling. The lower bound makes sure that the reduction uses most of that room.
        EXPECT_LE(out.glyphColors, 254);
        EXPECT_GT(out.glyphColors, 200);
        EXPECT_EQ(separators(out.image, kMagenta), separators(strip, kMagenta));
        int magentaEntries = 0;
        for (const Rgb& c : out.image.palette()) magentaEntries += c == Rgb{255, 0, 255} ? 1 : 0;
        EXPECT_EQ(magentaEntries, 1);
        for (std::int32_t y = 0; y < strip.height(); ++y) {
            for (std::int32_t x = 0; x < strip.width(); ++x) {
                const SplitColor want = strip.pixelColor(x, y);
                const SplitColor got = out.image.pixelColor(x, y);
                // Reduction must not move pixels across the border between glyph and background:
                // dark glyph colours may not fall into entry 0, and black may not leave it.
                EXPECT_EQ(out.image.row(y)[x] == 0, want == kBlack) << x << "," << y;
                // Dithering may give a single pixel a more distant colour so that the area looks
                // right, so the limit per pixel below holds only without it.
                if (dither) continue;
                // Each shift takes one channel of eight bits out of the packed colour. The
                // channels are compared one by one, each with a limit of 48.
                for (int shift : {0, 8, 16}) {
                    const int d = static_cast<int>((want >> shift) & 0xFF) -
                                  static_cast<int>((got >> shift) & 0xFF);
                    EXPECT_LE(std::abs(d), 48) << x << "," << y;
                }
            }
        }
    }
}

TEST(EngineReadyConversion, OddPicturesStillConvert) {
    // With nothing transparent by alpha the most frequent colour goes to index 0 even when it is
    // the only one, which is why one colour and one pixel give 0 glyph colours. In the fully
    // opaque picture with alpha, four black pixels outnumber two white ones, and one glyph colour
    // is left.
    struct Case {
        const char* name;
        RasterImage picture;
        EngineReadyOptions options;
        int glyphColors;
    } cases[] = {
        {"one colour", drawn({"kkk", "kkk"}, false), {}, 0},
        {"all split columns", drawn({"mm", "mm"}, false), with(kMagenta), 0},
        {"alpha but nothing transparent", drawn({"kk#", "k#k"}), {}, 1},
        {"nothing but transparency", drawn({"..", ".,"}), {}, 0},
        {"one pixel", drawn({"r"}), {}, 0},
        {"odd width", drawn({"k#r"}, false), {}, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineReadyPicture out = convert(c.picture, c.options);
        EXPECT_EQ(out.glyphColors, c.glyphColors);
        EXPECT_EQ(out.image.width(), c.picture.width());
    }
    // An image without pixels is refused with an error, so this case cannot go through convert(),
    // which expects a picture.
    EXPECT_FALSE(convertToEngineReady(RasterImage{}).picture);
    EXPECT_EQ(convertToEngineReady(RasterImage{}).error, "the picture is empty");
}

TEST(EngineReadyConversion, SmallestColorsIsTheBankThatHoldsTheGlyphColors) {
    // The number is rounded up to a multiple of 16 and is at least 16: 17 gives 32 and 100 gives
    // 112. 241 would give 256, but index 0 is not available to glyphs, so the result stops at 255.
    const std::pair<int, int> cases[] = {{0, 16},    {1, 16},    {16, 16},   {17, 32},
                                         {100, 112}, {240, 240}, {241, 255}, {255, 255}};
    for (auto [colors, smallest] : cases) EXPECT_EQ(smallestColorsFor(colors), smallest) << colors;
}

}  // namespace
}  // namespace tessivane
