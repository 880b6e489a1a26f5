#include "fontgen/specimen_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fontgen/fnt_v2/engine_font_v2.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

EngineFont digitsFont() {
    auto load = loadEngineFont(
        test::readBytes(TESSIVANE_SOURCE_DIR "/tests/fonts/pcx_digits/expected.fnt"));
    EXPECT_TRUE(load.font) << load.error;
    return std::move(*load.font);
}

std::array<std::uint8_t, 4> pixelAt(const RgbaPixels& image, int x, int y) {
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The engine's glyphs, in every bank, with their labels; the glyph's own pixels are there as the
// engine draws them, and its transparent ones show the checkerboard.
TEST(SpecimenSheet, ShowsEveryKeptGlyphAsTheEngineCutsIt) {
    const EngineFont font = digitsFont();
    const auto cells = fntSheetCells(font);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[0].symbol, "0");
    EXPECT_EQ(cells[0].code, "0x30");
    ASSERT_EQ(cells[0].banks.size(), static_cast<std::size_t>(font.bankCount()));
    const EngineMapLine* zero = font.lineFor(U'0');
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(cells[0].banks[0].width, zero->width);
    EXPECT_EQ(cells[0].banks[0].height, font.picture().height);
    // The first opaque pixel of the glyph, and its colour in the picture's palette.
    const RgbaPixels& glyph = cells[0].banks[0];
    int gx = -1, gy = -1;
    for (int y = 0; y < glyph.height && gx < 0; ++y) {
        for (int x = 0; x < glyph.width && gx < 0; ++x) {
            if (pixelAt(glyph, x, y)[3] == 255) gx = x, gy = y;
        }
    }
    ASSERT_GE(gx, 0);
    const Rgb want = font.picture().palette[font.picture().index(zero->x + gx, gy)];
    EXPECT_EQ(pixelAt(glyph, gx, gy),
              (std::array<std::uint8_t, 4>{want.red, want.green, want.blue, 255}));

    const SheetImage sheet = drawSpecimenSheet(cells, {2, 16});
    ASSERT_TRUE(sheet.error.empty()) << sheet.error;
    EXPECT_GT(sheet.image.width, 10 * glyph.width * 2);
    // Cell 0's glyph box starts after the title line and the paddings; its pixel is scaled twice.
    bool found = false;
    for (int y = 0; y < sheet.image.height && !found; ++y) {
        for (int x = 0; x < sheet.image.width && !found; ++x)
            found = pixelAt(sheet.image, x, y) ==
                    std::array<std::uint8_t, 4>{want.red, want.green, want.blue, 255};
    }
    EXPECT_TRUE(found) << "the glyph's colour is on the sheet";
}

TEST(SpecimenSheet, FramesTheGlyphsWithFindingsInRed) {
    const EngineFont font = digitsFont();
    const auto count = [](const RgbaPixels& image, std::array<std::uint8_t, 4> colour) {
        int n = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) n += pixelAt(image, x, y) == colour;
        }
        return n;
    };
    const std::array<std::uint8_t, 4> red{255, 64, 64, 255};
    auto cells = fntSheetCells(font);
    const SheetImage clean = drawSpecimenSheet(cells);
    ASSERT_TRUE(clean.error.empty());
    EXPECT_EQ(count(clean.image, red), 0);
    cells[3].findings = {2};
    const SheetImage flagged = drawSpecimenSheet(cells);
    ASSERT_TRUE(flagged.error.empty());
    EXPECT_GT(count(flagged.image, red), 0);
    // The map line's findings reach its cell by the line's number.
    const EngineMapLine* three = font.lineFor(U'3');
    ASSERT_NE(three, nullptr);
    const auto byLine = fntSheetCells(font, {{three->line, {4, 7}}});
    EXPECT_EQ(byLine[3].findings, (std::vector<int>{4, 7}));
    EXPECT_TRUE(byLine[2].findings.empty());
}

TEST(SpecimenSheet, RefusesWhatItCannotDraw) {
    const auto cells = fntSheetCells(digitsFont());
    EXPECT_NE(drawSpecimenSheet(cells, {0, 16}).error, "");
    EXPECT_NE(drawSpecimenSheet(cells, {kMaxSheetScale + 1, 16}).error, "");
    EXPECT_EQ(drawSpecimenSheet({}, {}).error, "the font has no glyph to show");
    SheetCell huge;
    huge.banks.push_back({20000, 20000, {}});
    huge.banks[0].rgba.resize(4);  // never read: refused by its size first
    const SheetImage big = drawSpecimenSheet(std::vector<SheetCell>{huge}, {1, 16});
    EXPECT_NE(big.error.find("megapixels"), std::string::npos) << big.error;
}

// An FNT v2 font's glyphs, by code, each as the engine draws that character in each palette
// bank; a sprite number below 0, which no text reaches, keeps its cell with nothing drawn.
TEST(SpecimenSheet, ShowsAnFntV2FontGlyphByGlyphInEveryBank) {
    auto sprite = [](std::int16_t number, std::uint8_t index) {
        test::SpriteNode s;
        s.number = number;
        s.width = 2;
        s.format = 2;  // RLE8: one run of `index`
        s.data = test::sized(2, {0x42, index});
        return s;
    };
    const EngineFontV2Load load = loadEngineFontV2(
        readFontDef("[Def]\nSize = 2,1\nFile = x.sff\n"),
        test::sff2(
            {sprite('B', 1), sprite('A', 2), sprite(-3, 1)},
            {{0, 0, 256, 0, test::rampPalette(10, 0)}, {0, 1, 256, 0, test::rampPalette(20, 0)}}));
    ASSERT_TRUE(load.font) << load.error;
    const auto cells = v2SheetCells(*load.font, {{'B', {3}}});
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].code, "-3");
    EXPECT_EQ(cells[1].symbol, "A");
    EXPECT_EQ(cells[1].code, "0x41");
    EXPECT_EQ(cells[2].findings, (std::vector<int>{3}));
    EXPECT_EQ(cells[0].banks[0].width, 0) << "no text draws sprite -3";
    ASSERT_EQ(cells[1].banks.size(), 2u);
    ASSERT_GE(cells[1].banks[1].width, 2);
    // Index 2 in each bank's palette: green 10, then 20.
    EXPECT_EQ(pixelAt(cells[1].banks[0], 0, 0), (std::array<std::uint8_t, 4>{2, 10, 0, 255}));
    EXPECT_EQ(pixelAt(cells[1].banks[1], 0, 0), (std::array<std::uint8_t, 4>{2, 20, 0, 255}));
    EXPECT_TRUE(drawSpecimenSheet(cells).error.empty());
}

TEST(SpecimenSheet, LabelsNameEverySymbolInAscii) {
    EXPECT_EQ(sheetSymbolLabel(U'A'), "A");
    EXPECT_EQ(sheetSymbolLabel(U' '), "U+0020");
    EXPECT_EQ(sheetSymbolLabel(U'\u00e9'), "U+00E9");
    EXPECT_EQ(sheetSymbolLabel(U'\u3042'), "U+3042");
}

}  // namespace
}  // namespace tessivane
