#include "fontgen/font_extract.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fontgen/glyph_scan.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

// A picture whose rows are given as text, one character per pixel: '.' is index 0, a digit or a
// letter its value in base 36. Palette entry i is (i, 255 - i, 7), all different.
EnginePicture picture(const std::vector<std::string>& rows) {
    EnginePicture p;
    p.height = static_cast<std::int32_t>(rows.size());
    p.width = static_cast<std::int32_t>(rows.front().size());
    for (const std::string& row : rows)
        for (const char c : row)
            p.indexes.push_back(static_cast<std::uint8_t>(c == '.'   ? 0
                                                          : c <= '9' ? c - '0'
                                                                     : c - 'a' + 10));
    for (int i = 0; i < 256; ++i)
        p.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
    return p;
}

EngineFont font(const std::string& def, const std::string& map, EnginePicture p) {
    return EngineFont(readEngineText("[Def]\n" + def + "\n[Map]\n" + map), std::move(p));
}

// The strip's rows in the notation of `picture`, the split entry shown as '|'.
std::vector<std::string> rows(const ExtractedFont& e) {
    std::vector<std::string> out;
    for (std::int32_t y = 0; y < e.strip.height(); ++y) {
        std::string row;
        for (std::int32_t x = 0; x < e.strip.width(); ++x) {
            const std::uint8_t i = e.strip.row(y)[x];
            row += i == e.splitIndex ? '|'
                   : i == 0          ? '.'
                   : i < 10          ? static_cast<char>('0' + i)
                                     : static_cast<char>('a' + i - 10);
        }
        out.push_back(row);
    }
    return out;
}

TEST(FontExtract, EveryGlyphStandsInMapOrderFollowedByOneSplitColumn) {
    struct Case {
        const char* what;
        std::string def, map;
        std::vector<std::string> picture;
        std::string symbols;
        std::vector<std::string> strip;
    };
    const Case cases[] = {
        {"touching and overlapping glyphs each get their own columns",
         "Size = 2,2",
         "A 0 2\nB 2 1\nC 1 2",
         {"1234", "5678"},
         "ABC",
         {"12|3|23|", "56|7|67|"}},
        {"columns beyond the picture are transparent; a line without position goes on where the "
         "glyph before ended, one without width takes the Size width",
         "Size = 2,1",
         "A 2 3\nB",
         {"1234"},
         "AB",
         {"34.|..|"}},
        {"a glyph mapped twice is kept once, from the last line, as the engine keeps it",
         "Size = 1,1",
         "A 0 1\nB 0 1\nA 1 1",
         {"12"},
         "BA",
         {"1|2|"}},
        {"a fixed font is cut on its grid, blank and comment lines counting as cells",
         "Size = 2,1\nType = Fixed",
         "A 0 0\n\n; note\nB 0 0\nC 7 1",
         {"123456789a"},
         "ABC",
         {"12|78|9a|"}},
        {"no glyph at all gives a lone split column",
         "Size = 2,2",
         "",
         {"12", "34"},
         "",
         {"|", "|"}},
    };
    for (const Case& c : cases) {
        const FontExtraction x = extractFont(font(c.def, c.map, picture(c.picture)));
        ASSERT_TRUE(x.font) << c.what << ": " << x.error;
        EXPECT_EQ(rows(*x.font), c.strip) << c.what;
        EXPECT_EQ(x.font->symbols, c.symbols) << c.what;
        // The scan that generate runs finds the glyphs again, one per symbol.
        const auto glyphs = scanGlyphs(x.font->strip, x.font->symbols, x.font->splitColor);
        EXPECT_EQ(glyphs.size(), c.symbols.size()) << c.what;
        EXPECT_EQ(findGlyphs(x.font->strip, x.font->splitColor).size(), c.symbols.size()) << c.what;
    }
}

TEST(FontExtract, KeepsThePaletteAndTheDefValues) {
    const EnginePicture p = picture({"1.3"});
    const FontExtraction x =
        extractFont(font("Size = 3, 9\nSpacing = -1,2\nColors = 300\nOffset = 4,-5", "A 0 3", p));
    ASSERT_TRUE(x.font) << x.error;
    const ExtractedFont& e = *x.font;
    EXPECT_EQ(e.splitIndex, 2) << "the lowest entry no glyph uses";
    EXPECT_EQ(e.splitColor, makeSplitColor(255, 0, 255));
    ASSERT_EQ(e.strip.palette().size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const Rgb want = i == 2 ? Rgb{255, 0, 255} : p.palette[i];
        EXPECT_EQ(e.strip.palette()[i], want) << i;
    }
    // As the engine reads them: Colors held to 255.
    EXPECT_EQ(e.properties, (FontProperties{3, 9, -1, 2, 255, 4, -5}));

    // Columns beyond the picture are entry 0 in the strip, so its colour is a glyph colour too.
    EnginePicture magentaZero = picture({"12"});
    magentaZero.palette[0] = {255, 0, 255};
    const FontExtraction past = extractFont(font("Size = 1,1", "A 1 2", magentaZero));
    ASSERT_TRUE(past.font) << past.error;
    EXPECT_EQ(rows(*past.font), (std::vector<std::string>{"2.|"}));
    EXPECT_NE(past.font->splitColor, makeSplitColor(255, 0, 255));
}

TEST(FontExtract, TheSplitEntryIsNoneThatABankPutsInPlaceOfAGlyphColor) {
    // Colors 112 makes two banks of the top 112 entries; bank 1 draws entry 144 in the colour of
    // entry 32, so 32 must stay as it is although no pixel uses it. Entries 1 to 31 are used.
    std::string row = ".123456789abcdefghijklmnopqrstuv";
    EnginePicture p = picture({row});
    p.indexes.push_back(144);
    p.width += 1;
    // A glyph colour is magenta already, and another one green: the split colour is neither.
    p.palette[5] = {255, 0, 255};
    p.palette[144] = {0, 255, 0};
    const FontExtraction x = extractFont(font("Size = 4,1\nColors = 112", "A 0 33", p));
    ASSERT_TRUE(x.font) << x.error;
    EXPECT_EQ(x.font->splitIndex, 33);
    EXPECT_EQ(x.font->strip.palette()[32], p.palette[32]);
    EXPECT_EQ(x.font->splitColor, makeSplitColor(0, 255, 255));
}

TEST(FontExtract, RefusesWhatAStripCannotHold) {
    std::vector<std::string> everyIndex;
    for (int y = 0; y < 16; ++y) {
        std::string r;
        for (int x = 0; x < 16; ++x) r += 'z';
        everyIndex.push_back(r);
    }
    EnginePicture full = picture(everyIndex);
    for (int i = 0; i < 256; ++i)
        full.indexes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Two glyphs wider than a picture may be together; and one glyph as wide as a picture may be,
    // cut from a picture tall enough that the strip holds more pixels than a picture may.
    const std::string tooWide = "A 0 40000\nB 0 40000";
    const std::string tooMany = "A 0 65534";
    const int manyRows = static_cast<int>(kMaxEnginePixels / RasterImage::kMaxSide + 1);
    const std::string wideError = "the strip would be 80002 x 1 pixels, more than the " +
                                  std::to_string(RasterImage::kMaxSide) + " on a side";
    const std::string manyError = "the strip would be 65535 x " + std::to_string(manyRows) +
                                  " pixels, more than the " + std::to_string(kMaxEnginePixels) +
                                  " a picture may hold in Tessivane";
    struct Case {
        std::string def, map;
        EnginePicture picture;
        const char* error;
    };
    const Case cases[] = {
        {"Size = 1,1", "0x100 0 1", picture({"1"}),
         "the symbol 0x0100 on text line 4 is beyond one byte"},
        {"Size = 1,1", "A 0 1\n0xFFFFFFFF 0 1", picture({"1"}),
         "the symbol 0xFFFFFFFF on text line 5 is beyond one byte"},
        {"Size = 1,1", "0x0A 0 1", picture({"1"}),
         "the symbol 0x0A on text line 4 is a line break"},
        {"Size = 1,1", "0x0d 0 1", picture({"1"}),
         "the symbol 0x0D on text line 4 is a line break"},
        {"Size = 1,1", "A 0 0", picture({"1"}),
         "the glyph of the symbol \"A\" (0x41) on text line 4 is no column wide"},
        {"Size = 0,1\nType = Fixed", "A 0 1", picture({"1"}), "is no column wide"},
        {"Size = 1,1", tooWide, picture({"12"}), wideError.c_str()},
        {"Size = 1,1", tooMany, picture(std::vector<std::string>(manyRows, "1")),
         manyError.c_str()},
        {"Size = 16,16\nColors = 255", "A 0 16", full,
         "every palette entry is used by the glyphs or by the palette banks"},
    };
    for (const Case& c : cases) {
        const FontExtraction x = extractFont(font(c.def, c.map, c.picture));
        EXPECT_FALSE(x.font) << c.error;
        EXPECT_NE(x.error.find(c.error), std::string::npos) << x.error;
    }
}

TEST(FontExtract, GenerateArgumentsCarryTheSymbolsInACodePageThatHoldsThem) {
    ExtractedFont e;
    e.symbols = "A \x80";
    e.splitColor = makeSplitColor(0x12, 0xAB, 0x0F);
    e.properties = {3, 9, -1, 2, 16, 4, -5};
    const std::vector<std::string> plain{
        "generate", "--image",  "s.pcx", "--symbols", "A \xE2\x82\xAC", "--split-color",
        "#12AB0F",  "--size",   "3,9",   "--spacing", "-1,2",           "--colors",
        "16",       "--offset", "4,-5",  "--output",  "f.fnt"};
    EXPECT_EQ(generateArguments(e, "s.pcx", "f.fnt"), plain);

    // windows-1252 leaves 0x81 undefined; ISO-8859-1 has every byte.
    e.symbols = std::string("A\x81\0", 3);
    const SymbolsText text = symbolsText(e.symbols);
    EXPECT_EQ(text.codePage, "ISO-8859-1");
    EXPECT_EQ(text.utf8, std::string("A\xC2\x81\0", 4));
    const std::vector<std::string> fromFile{
        "generate", "--image",  "s.pcx", "--symbols-file", "sym.txt",    "--split-color",
        "#12AB0F",  "--size",   "3,9",   "--spacing",      "-1,2",       "--colors",
        "16",       "--offset", "4,-5",  "--codepage",     "ISO-8859-1", "--output",
        "f.fnt"};
    EXPECT_EQ(generateArguments(e, "s.pcx", "f.fnt", "sym.txt"), fromFile);
}

TEST(FontExtract, TheWindowsStripTakesANameNoFileHas) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string font = dir.file("a.b.fnt");
    EXPECT_EQ(freeStripPath(font), dir.file("a.b-strip.pcx"));
    test::writeText(dir.file("a.b-strip.pcx"), "taken");
    // A link that leads nowhere is a name taken too: writing there would make its target.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("a.b-strip-2.pcx"));
    EXPECT_EQ(freeStripPath(font), dir.file("a.b-strip-3.pcx"));
    for (int n = 3; n <= 100; ++n)
        test::writeText(dir.file("a.b-strip-" + std::to_string(n) + ".pcx"), "taken");
    EXPECT_EQ(freeStripPath(font), "");
}

}  // namespace
}  // namespace tessivane
