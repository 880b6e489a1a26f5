// What the cut tells before a font is made: glyphs that look like two, symbols named twice, a
// split colour that fills no column but nearly does.
#include "fontgen/glyph_findings.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// Lays glyphs of these widths out from column 1 with a single separator column between them, which
// fixes the columns named in the expected texts: widths 8, 8, 16 start at 1, 10 and 19.
std::vector<GlyphSpan> spans(std::initializer_list<std::int32_t> widths) {
    std::vector<GlyphSpan> out;
    std::int32_t x = 1;
    for (const std::int32_t w : widths) {
        out.push_back({x, w});
        x += w + 1;
    }
    return out;
}

TEST(WideGlyphWarning, NamesTheGlyphThatLooksLikeTwoAndOnlyThat) {
    struct Case {
        const char* what;
        std::vector<GlyphSpan> glyphs;
        const char* symbols;
        std::optional<std::string> warning;
    };
    // The cases mark out the rule from both sides. A width of 12 among sixes is reported, but 9
    // among glyphs mostly about 5 wide is not, nor is 4 among twos, which is double but only 2
    // pixels more. The glyph paired with the space may be of any such width, here 20 among sixes.
    // With no symbols at all the widths are still judged.
    const Case cases[] = {
        {"a fixed-width font", spans({8, 8, 8, 8, 8}), "ABCDE", std::nullopt},
        {"two of a fixed-width font touching", spans({8, 8, 16, 8, 8}), "ABCD",
         "glyph 3, at column 19, 16 pixels wide, is much wider than most (8): two glyphs "
         "touching? A column of the split colour between them parts them"},
        {"a proportional font's M and W", spans({5, 2, 5, 8, 5, 9, 4, 6}), "aiMnWoe", std::nullopt},
        {"a narrow font: 3 more pixels at least", spans({2, 2, 4, 2}), "abcd", std::nullopt},
        {"a wide space", spans({6, 6, 20, 6}), "ab c", std::nullopt},
        {"too few to compare", spans({4, 12}), "ab", std::nullopt},
        {"several, the first five named",
         spans({6, 12, 6, 13, 6, 12, 6, 12, 6, 14, 6, 12, 6, 6, 6, 6, 6, 6}), "",
         "6 glyphs are much wider than most (6 pixels): glyph 2, at column 8, 12 pixels wide; "
         "glyph 4, at column 28, 13 pixels wide; glyph 6, at column 49, 12 pixels wide; glyph 8, "
         "at column 69, 12 pixels wide; glyph 10, at column 89, 14 pixels wide; and 1 more: two "
         "glyphs touching? A column of the split colour between them parts them"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wideGlyphWarning(c.glyphs, c.symbols), c.warning) << c.what;
}

TEST(RepeatedSymbols, OnlyThosePairedWithAGlyphAndTheLastIsUsed) {
    const auto repeated = repeatedSymbols("0120301", 6);  // the last "1" has no glyph
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].symbol, '0');
    // Positions count from 1: in "0120301" the "0" stands at 1, 4 and 6. With only 3 glyphs the
    // pairs end at "012", where nothing repeats.
    EXPECT_EQ(repeated[0].first, (std::vector<std::size_t>{1, 4, 6}));
    EXPECT_EQ(repeated[0].count, 3u);
    // `last` is separate from the list because the list stops at ten positions, so its final entry
    // need not be the symbol's last use.
    EXPECT_EQ(repeated[0].last, 6u);
    EXPECT_TRUE(repeatedSymbols("0120301", 3).empty());
    EXPECT_EQ(repeatedSymbols(std::string(14, 'x'), 14)[0].first.size(), 10u) << "ten listed";
}

// 6 x 4 true colour, white; column 3 is `column` in every row.
RasterImage withColumn(SplitColor column, SplitColor oneRow = 0, bool useOneRow = false) {
    RasterImage image = *RasterImage::create(6, 4, PixelFormat::rgb24);
    for (std::int32_t y = 0; y < 4; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < 6; ++x) {
            SplitColor c = x == 3 ? column : makeSplitColor(255, 255, 255);
            // The flag is needed because 0 is itself a colour value and cannot mean "not given".
            // Only the third row changes, so the column is neither uniform nor different at its
            // edge.
            if (x == 3 && y == 2 && useOneRow) c = oneRow;
            // Pixels of this format are stored blue first, then green, then red.
            row[3 * x] = blueOf(c);
            row[3 * x + 1] = greenOf(c);
            row[3 * x + 2] = redOf(c);
        }
    }
    return image;
}

// The same in 8 bits: column 3 is palette entry 1.
RasterImage indexedWithColumn(Rgb column) {
    RasterImage image = *RasterImage::create(6, 4, PixelFormat::indexed8);
    image.palette()[0] = {255, 255, 255};
    image.palette()[1] = column;
    // The other columns keep index 0, which is white.
    for (std::int32_t y = 0; y < 4; ++y) image.row(y)[3] = 1;
    return image;
}

TEST(SplitColorNearlyFillsColumn, AColumnAllButTheColorAndNoneOfIt) {
    const SplitColor magenta = makeSplitColor(255, 0, 255);
    struct Case {
        const char* what;
        RasterImage image;
        bool nearly;
    };
    // A near column counts only if every pixel is close to the split colour and at least one is
    // off: (236, 30, 228) is 19, 30 and 27 away from magenta and passes, while a single black
    // pixel rules the column out. An exact pixel among near ones does no harm. The 8-bit cases
    // show that palette colours are compared, not indices.
    const Case cases[] = {
        {"a whole column of it", withColumn(magenta), false},
        {"a column moved a little, as JPEG moves it", withColumn(makeSplitColor(236, 30, 228)),
         true},
        {"one pixel of it in a column of a near colour",
         withColumn(makeSplitColor(240, 20, 250), magenta, true), true},
        {"a column with one pixel of another colour",
         withColumn(makeSplitColor(240, 20, 250), makeSplitColor(0, 0, 0), true), false},
        {"no column near it", withColumn(makeSplitColor(0, 0, 0)), false},
        {"no picture", RasterImage{}, false},
        {"8 bits, a column moved a little", indexedWithColumn({236, 30, 228}), true},
        {"8 bits, a whole column of it", indexedWithColumn({255, 0, 255}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitColorNearlyFillsColumn(c.image, magenta), c.nearly) << c.what;
}

}  // namespace
}  // namespace tessivane
