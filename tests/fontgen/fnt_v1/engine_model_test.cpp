/*
 * Reads the text block of a font line by line, works out where each glyph is cut from the picture,
 * and loads whole font files from bytes. readEngineText() gathers the [Def] values and the [Map]
 * lines together with notes for reports, glyphCut() turns one kept line into a position and a
 * width, and EngineFont pairs the text with a picture for lookups by character. loadEngineFont()
 * goes the whole way from bytes and either gives a font or says why not. Position in the text
 * matters at many points: [Map] lines carry a running position, the first [Def] key counts, but
 * the last line of a symbol wins.
 */
#include "fontgen/fnt_v1/engine_model.h"

#include <gtest/gtest.h>

#include "tests/support/font_bytes.h"

namespace tessivane {
namespace {

// Holds what a test compares for one glyph. The equality lets whole vectors be compared at once,
// and the stream operator below makes a mismatch readable.
struct Cut {
    std::int32_t code;
    std::int64_t x;
    std::int64_t width;
    friend bool operator==(const Cut&, const Cut&) = default;
};

std::ostream& operator<<(std::ostream& out, const Cut& c) {
    // std::hex stays set on the stream, so std::dec has to follow the code, or the position and
    // width would be printed in hexadecimal too.
    return out << "{0x" << std::hex << c.code << std::dec << " " << c.x << " " << c.width << "}";
}

// The cuts come in the order of text.map, the order of the kept lines, and not sorted by code.
std::vector<Cut> cuts(const EngineText& text, bool honourType) {
    std::vector<Cut> out;
    for (const EngineMapLine& line : text.map) {
        const GlyphCut cut = glyphCut(text, line, honourType);
        out.push_back({line.code, cut.x, cut.width});
    }
    return out;
}

constexpr char kDef[] = "[Def]\nSize = 4,5\n";

// One row per rule of the engine's text reader: where it cuts each glyph, as Ikemen GO does and,
// for a fixed font, as the readers that honour the type do.
TEST(EngineModel, MapLinesAreReadAsTheEngineReadsThem) {
    struct Row {
        const char* rule;
        std::string text;
        std::vector<Cut> cuts;
        std::vector<Cut> honoured;  // empty: the same as `cuts`
    };
    const std::string def = kDef;
    const std::string fixed = "[Def]\nSize = 4,5\nType = Fixed\n";
    // The running position explains most of the numbers. In the row with blank lines A covers 0 to
    // 4, the blank line and the comment add the Size width of 4 each, and B starts at 12. On the
    // grid of a fixed font the third line is at 2 * 4 = 8, whatever position it gives.
    const Row rows[] = {
        {"lines are trimmed", def + "[Map]\n \t A 1 3 \r\n", {{'A', 1, 3}}, {}},
        {"everything after ; is a comment",
         def + "[Map]\nA 1 3 ; 7 7\n; B 9 9\n",
         {{'A', 1, 3}},
         {}},
        {"a line starting with [ starts a section",
         def + "[Map]\nA 1 3\n[Other]\nB 5 2\n",
         {{'A', 1, 3}},
         {}},
        {"only the first [Def] and the first [Map] count",
         def + "[Map]\nA 1 3\n[Def]\nSize = 9,9\n[Map]\nB 5 2\n",
         {{'A', 1, 3}},
         {}},
        {"the symbol is the first byte of its word",
         def + "[Map]\nAB 1 3\n\xE9 4 1\n",
         {{'A', 1, 3}, {0xE9, 4, 1}},
         {}},
        {"0x and 0X give any number of hexadecimal digits, up to the first other character",
         def + "[Map]\n0x41 1 1\n0X42 2 1\n0x5 3 1\n0x20ac 4 1\n0x4G 5 1\n0x 6 1\n0 7 1\n",
         {{0x41, 1, 1}, {0x42, 2, 1}, {5, 3, 1}, {0x20AC, 4, 1}, {4, 5, 1}, {0, 6, 1}, {'0', 7, 1}},
         {}},
        {"a line without a position goes on where the glyph before it ended",
         def + "[Map]\nA 1 3\nB\nC\n",
         {{'A', 1, 3}, {'B', 4, 4}, {'C', 8, 4}},
         {}},
        {"a line without a width takes the Size width", def + "[Map]\nA 2\n", {{'A', 2, 4}}, {}},
        {"a negative width moves the running position",
         def + "[Map]\nA 2 -3\nB\n",
         {{'A', 2, 3}, {'B', 10, 4}},
         {}},
        {"blank and comment lines move the running position by the Size width",
         def + "[Map]\nA 0 4\n\n; note\nB\n",
         {{'A', 0, 4}, {'B', 12, 4}},
         {}},
        {"numbers are read up to their first other character, a negative position as 0",
         def + "[Map]\nA 3px 2\nB x 2\nC -5 2\nD 99999 2\n",
         {{'A', 3, 2}, {'B', 0, 2}, {'C', 0, 2}, {'D', 65535, 2}},
         {}},
        {"Ikemen GO takes a fixed font's written numbers literally",
         fixed + "[Map]\nA 0 0\nB 0 0\nC 9 2\n",
         {{'A', 0, 0}, {'B', 0, 0}, {'C', 9, 2}},
         {{'A', 0, 4}, {'B', 4, 4}, {'C', 8, 4}}},
        {"a fixed font's lines that name only the symbol fall on the grid either way",
         fixed + "[Map]\nA\n\n; gap\nB\n",
         {{'A', 0, 4}, {'B', 12, 4}},
         {}},
        {"a [Map] before [Def] is read with a Size width of 0",
         "[Map]\nA 1\nB\n[Def]\nSize = 4,5\n",
         {{'A', 1, 0}, {'B', 1, 0}},
         {}},
        {"\"[Map ]\" names another section", def + "[Map ]\nA 1 3\n", {}, {}},
        {"a line starting with [ ends [Map] even when it opens no section",
         def + "[Map]\nA 1 3\n[ 5 2\nB 7 2\n",
         {{'A', 1, 3}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        // The text is read once for both checks: honourType changes how a line is cut, not how it
        // is read.
        const EngineText text = readEngineText(row.text);
        EXPECT_EQ(cuts(text, false), row.cuts);
        EXPECT_EQ(cuts(text, true), row.honoured.empty() ? row.cuts : row.honoured);
    }
}

TEST(EngineModel, TheMapRemembersWhatAReportNeeds) {
    const EngineText text =
        readEngineText("junk\n[Def]\nSize = 4,5\n[Map]\nA 1 3\n\n;\nB\n[ 5 2\nC 1 1\n[Map]\n");
    EXPECT_EQ(text.strayLine, 1u);
    EXPECT_EQ(text.mapLine, 4u);
    ASSERT_EQ(text.map.size(), 2u);
    EXPECT_EQ(text.map[1].line, 8u);
    EXPECT_EQ(text.map[1].cell, 3u);
    EXPECT_EQ(text.map[1].skippedBefore, 2u);
    EXPECT_FALSE(text.map[1].hasX);
    EXPECT_EQ(text.map[0].nextX, 4) << "1 + 3";
    // B has no position of its own: it starts at 4 + 2 * 4 = 12 and is 4 wide, so the next line
    // would go on at 16.
    EXPECT_EQ(text.map[1].nextX, 16);
    EXPECT_EQ(text.mapEndLine, 9u);
    // The bracket line ends the map without naming a section, and C after it is not taken. The
    // later [Map] is only noted as a repeat.
    EXPECT_FALSE(text.mapEndIsSection);
    EXPECT_EQ(text.repeatedMapLine, 11u);
    // The text ends with a line break, and the empty line after it is counted as the twelfth.
    EXPECT_EQ(text.lineCount, 12u);
}

TEST(EngineModel, DefValuesAreReadAsTheEngineReadsThem) {
    struct Row {
        const char* rule;
        std::string lines;
        std::uint16_t sizeWidth, sizeHeight;
        std::int32_t spacingX, colors;
        const char* type;
    };
    // Keys left out show their defaults: sizes and Spacing 0, Colors 1 and an empty type. The type
    // is kept in lower case, so "Fixed" is compared as "fixed".
    const Row rows[] = {
        {"keys in any case, spaces around values", "sIZE =  5 , 6 \nspacing=-2,1\nTYPE = Fixed\n",
         5, 6, -2, 1, "fixed"},
        {"a key without \"=\" gives no value", "Size 5,5\nColors 32\n", 0, 0, 0, 1, ""},
        {"the first line of a key counts", "Size = 5,5\nSize = 9,9\n", 5, 5, 0, 1, ""},
        {"Colors is held to 1 to 255", "Colors = 300\n", 0, 0, 0, 255, ""},
        {"Colors 0 is 1", "Colors = 0\n", 0, 0, 0, 1, ""},
        {"numbers stop at their first other character", "Size = 7px\nColors = 32 colours\n", 7, 0,
         0, 32, ""},
        {"sizes are held to 0 to 65535", "Size = -3,70000\n", 0, 65535, 0, 1, ""},
        {"comments after ;", "Size = 8,8 ; was 6\n", 8, 8, 0, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        const EngineText text = readEngineText("[Def]\n" + row.lines);
        EXPECT_EQ(text.def.sizeWidth, row.sizeWidth);
        EXPECT_EQ(text.def.sizeHeight, row.sizeHeight);
        EXPECT_EQ(text.def.spacingX, row.spacingX);
        EXPECT_EQ(text.def.colors, row.colors);
        EXPECT_EQ(text.def.type, row.type);
    }
    // "Size" and "size" are one key, so the second is reported as a repeat, with its line number.
    const EngineText twice = readEngineText("[Def]\nSize = 5,5\nsize = 9,9\n");
    ASSERT_EQ(twice.repeatedKeys.size(), 1u);
    EXPECT_EQ(twice.repeatedKeys[0].line, 3u);
}

TEST(EngineModel, NumbersAsTheEngineReadsThem) {
    struct Row {
        const char* text;
        std::int32_t value;
        bool whole;
    };
    // value is what could be read, and whole says whether the complete text was a number in range.
    // Spaces around it do no harm, but 12px gives 12 without whole, and a number out of range is
    // held to the nearest limit, also without whole.
    const Row rows[] = {
        {"42", 42, true},
        {" +7 ", 7, true},
        {"-12", -12, true},
        {"12px", 12, false},
        {"px", 0, false},
        {"", 0, false},
        {"-", 0, false},
        {"0x10", 0, false},
        {"99999999999", INT32_MAX, false},
        {"-99999999999", INT32_MIN, false},
    };
    for (const Row& row : rows) {
        const EngineNumber n = readEngineNumber(row.text);
        EXPECT_EQ(n.value, row.value) << row.text;
        EXPECT_EQ(n.whole, row.whole) << row.text;
    }
    // The no-break space and the ideographic space are trimmed too, but as UTF-8 characters and
    // not as single bytes.
    EXPECT_EQ(trimEngineSpace("\xC2\xA0 A\t\xE3\x80\x80"), "A");
    // The literal is written in two parts because A is a hexadecimal digit and would otherwise be
    // read as part of the escape before it.
    EXPECT_EQ(trimEngineSpace("\xA0"
                              "A"),
              "\xA0"
              "A")
        << "a lone Latin-1 space is no space";
}

TEST(EngineModel, PaletteBanksTakeTheEntriesBelowTheTop) {
    struct Row {
        std::int32_t colors;
        int size;
        int count;
    };
    // Sizes are rounded up to a multiple of 16 and held to 255. The counts of the other rows match
    // 255 divided by the size in whole numbers, 255 / 112 = 2 and 255 / 16 = 15, while 0 colours
    // give no bank.
    const Row rows[] = {{255, 255, 1}, {256, 255, 1}, {240, 240, 1}, {128, 128, 1}, {100, 112, 2},
                        {32, 32, 7},   {20, 32, 7},   {16, 16, 15},  {1, 16, 15},   {0, 0, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(paletteBankSize(row.colors), row.size) << row.colors;
        EXPECT_EQ(paletteBankCount(row.colors), row.count) << row.colors;
    }
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
    // Bank 2 of 32 colours is read 64 entries further down, so entry 224 takes 160 and entry 255
    // takes 191. The lower entries remain as they are, and bank 0 changes nothing.
    const auto bank2 = paletteBank(palette, 32, 2);
    EXPECT_EQ(bank2[223].red, 223) << "entries below the top 32 stay";
    EXPECT_EQ(bank2[224].red, 160) << "the top 32 come from 160 to 191";
    EXPECT_EQ(bank2[255].red, 191);
    EXPECT_EQ(paletteBank(palette, 32, 0), palette);
}

TEST(EngineModel, TheLastLineOfASymbolIsTheOneDrawn) {
    // Lookups do not depend on the pixels, so a picture of one pixel is enough here, even though
    // the lines name positions outside it.
    EnginePicture picture;
    picture.width = picture.height = 1;
    picture.indexes = {0};
    const EngineFont font(readEngineText(std::string(kDef) + "[Map]\nA 0 1\nB 1 1\nA 2 1\n"),
                          picture);
    ASSERT_TRUE(font.lineFor(U'A'));
    EXPECT_EQ(font.lineFor(U'A')->line, 6u);
    EXPECT_EQ(font.lineFor(U'B')->x, 1);
    EXPECT_FALSE(font.lineFor(U'C'));
    EXPECT_EQ(font.bankCount(), 15) << "no Colors: 1, which rounds up to one bank of 16";
}

TEST(EngineModel, LoadsAFontAsTheEngineDoesOrSaysWhyNot) {
    const test::FontBytes pcx = test::pcxBlock(test::PcxBlock().data({1, 2, 3, 4, 5, 6}));
    const std::string text = std::string(kDef) + "Colors = 32\n[Map]\nA 0 2\n";
    const EngineFontLoad good = loadEngineFont(test::fontFile(pcx, text));
    ASSERT_TRUE(good.font) << good.error;
    EXPECT_EQ(good.font->picture().indexes, (test::FontBytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(good.font->bankCount(), 7);
    EXPECT_EQ(good.font->lineFor(U'A')->width, 2);

    struct Row {
        const char* what;
        test::FontBytes bytes;
        const char* error;
    };
    // Changing a single letter to lower case is enough to lose the signature, so its case counts.
    test::FontBytes signature = test::fontFile(pcx, text);
    signature[0] = 'e';
    // Only the end of the file is removed. The header still gives the full length of the text,
    // which now goes past the last byte.
    test::FontBytes cut = test::fontFile(pcx, text);
    cut.resize(cut.size() - 3);
    const test::FontBytes shortHeader(cut.begin(), cut.begin() + 20);
    // Writing 0x10 into this header byte makes the picture block reach far beyond the file, while
    // the text block stays as it was.
    test::FontBytes picturePast = test::fontFile(pcx, text);
    picturePast[22] = 0x10;
    const Row rows[] = {
        {"signature", signature, "not an Elecbyte font"},
        {"header cut short", shortHeader, "header is cut short"},
        {"text past the end", cut, "text block runs past the end"},
        {"picture past the end", picturePast, "picture block runs past the end"},
        {"4-bit picture", test::fontFile(test::pcxBlock(test::PcxBlock().bits(4)), text),
         "only 8-bit pictures"},
        {"no [Def]", test::fontFile(pcx, "[Map]\nA 0 2\n"), "no [Def] section"},
    };
    for (const Row& row : rows) {
        const EngineFontLoad load = loadEngineFont(row.bytes);
        EXPECT_FALSE(load.font) << row.what;
        EXPECT_NE(load.error.find(row.error), std::string::npos) << row.what << ": " << load.error;
        // rfind with position 0 can only match at the very start, so this checks the opening words
        // of the message and leaves the rest free.
        EXPECT_EQ(fontLoadFailure(load).rfind("the engine cannot load this font: ", 0), 0u);
    }
    // A picture beyond what Tessivane holds is our limit, and said so; the engine would load it.
    const EngineFontLoad huge = loadEngineFont(
        test::fontFile(test::pcxBlock(test::PcxBlock().size(65535, 65535).data({1})), text));
    EXPECT_FALSE(huge.font);
    EXPECT_TRUE(huge.limitOfOurs);
    EXPECT_EQ(fontLoadFailure(huge).rfind("Tessivane cannot load this font: the picture claims "
                                          "65535 x 65535 pixels",
                                          0),
              0u)
        << fontLoadFailure(huge);
}

// The engine files glyphs in a map by code, a later line replacing an earlier one: the model
// keeps that one entry per code, in the order of the lines kept, and counts the lines naming it.
TEST(EngineModel, TheMapKeepsOneEntryPerCodeTheLastLine) {
    const EngineText text =
        readEngineText(std::string(kDef) + "[Map]\nA 0 1\nB 1 1\nA 2 3\n0x41 5 1\nAlongword 9 1\n");
    ASSERT_EQ(text.map.size(), 2u);
    EXPECT_EQ(text.mapSymbolLines, 5u);
    EXPECT_EQ(text.map[0].code, 'B');
    const EngineMapLine& a = text.map[1];
    EXPECT_EQ(a.line, 8u);
    EXPECT_EQ(a.x, 9);
    // The first line is remembered beside the one that counts, so a report can point at both ends
    // of the repetition.
    EXPECT_EQ(a.firstLine, 4u);
    EXPECT_EQ(a.timesMapped, 4u);
    EXPECT_EQ(a.symbolWord, "Alongword");
    EXPECT_EQ(a.cell, 4u) << "cells count every line, repeats included";

    const EngineText longWord =
        readEngineText(std::string(kDef) + "[Map]\n" + std::string(40, 'W') + " 1 2\n");
    ASSERT_EQ(longWord.map.size(), 1u);
    // The word is kept only up to the limit, and its full length of 40 is stored separately, so a
    // report can still give it.
    EXPECT_EQ(longWord.map[0].symbolWord, std::string(kKeptWordBytes, 'W'));
    EXPECT_EQ(longWord.map[0].symbolWordSize, 40u);
}

// What a text holds beyond the model's limits is counted and said as Tessivane's limit; what the
// engine reads of [Def] is read whole and kept, however much else the text holds.
TEST(EngineModel, WhatLiesBeyondTheKeptLimitsIsCountedAndSaid) {
    std::string map = "[Def]\nSize = 1,1\n[Map]\n";
    // The decimal digits are read as hexadecimal, which does no harm: different digits still give
    // different codes, and the first is 0x100000. Three symbols more than the limit are written.
    for (std::size_t i = 0; i < kMaxMapSymbols + 3; ++i)
        map += "0x" + std::to_string(100000 + i) + "\n";
    map += "0x100000 7 1\n";  // a code kept already, still replaced
    const EngineText many = readEngineText(map);
    EXPECT_EQ(many.map.size(), kMaxMapSymbols);
    EXPECT_EQ(many.symbolsNotKept, 3u);
    // A known code may still be replaced when the map is full. The new line takes the place of the
    // old entry and moves to the end, so the size does not change.
    EXPECT_EQ(many.map.back().x, 7);
    EXPECT_NE(keptLimitMessage(many).find("Tessivane keeps the first 131072 different symbols of "
                                          "[Map], and 3 lines name others"),
              std::string::npos)
        << keptLimitMessage(many);
    EXPECT_EQ(keptLimitMessage(readEngineText(kDef)), "");

    std::string def = "[Def]\n";
    for (std::size_t i = 0; i < kMaxDefKeys + 2; ++i) def += "key" + std::to_string(i) + " = 1\n";
    // Size comes after the key limit has been reached and its second number after 5000 spaces.
    // Both are still read, because the limits apply to what is kept for reports and not to the
    // values in use.
    def += "Size = 5, " + std::string(5000, ' ') +
           "7\nColors = 32\nName = " + std::string(5000, 'n') + "\n";
    // Each round adds one line without a key name and one repeat of Size. Both counters go on past
    // the limit while the lists stop at kKeptNotes, and the first Size stays in force.
    for (std::size_t i = 0; i < kKeptNotes + 5; ++i) def += "=\nSize = 9,9\n";
    const EngineText keys = readEngineText(def);
    EXPECT_EQ(keys.defKeysNotKept, 3u) << "two keys and Name beyond the limit";
    EXPECT_EQ(keys.def.sizeWidth, 5);
    EXPECT_EQ(keys.def.sizeHeight, 7) << "a value is read whole, though kept cut";
    EXPECT_EQ(keys.def.colors, 32);
    EXPECT_EQ(keys.unreadDefLines.size(), kKeptNotes);
    EXPECT_EQ(keys.unreadDefLineCount, kKeptNotes + 5);
    EXPECT_EQ(keys.repeatedKeys.size(), kKeptNotes);
    EXPECT_EQ(keys.repeatedKeyCount, kKeptNotes + 5);
    for (const EngineDefEntry& e : keys.defEntries) {
        if (e.name != "size") continue;
        EXPECT_EQ(e.value.size(), kKeptTextBytes);
        // The value has 5, a comma and a space, then 5000 spaces and a 7, which makes 5004 bytes.
        // The stored text is cut, but the length tells how much there was.
        EXPECT_EQ(e.valueSize, 5004u);
    }
    EXPECT_NE(keptLimitMessage(keys).find("Tessivane keeps the first 10000 keys of [Def], and 3 "
                                          "lines give others"),
              std::string::npos)
        << keptLimitMessage(keys);
}

}  // namespace
}  // namespace tessivane
