/*
 * Compares the font writer's output with golden files and exact strings, from single map lines
 * through the text block to the whole font. The tests build a text block from properties, append
 * rendered glyph lines and have the writer join header, image bytes and text. A changed byte in
 * the compared output fails a test, so golden files have to change together with the format.
 */
#include "fontgen/fnt_v1/fnt_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace tessivane {
namespace {

using test::fixture;
using test::fixtureBytes;

std::string fixtureText(const std::string& name) {
    return test::readText(fixture(name));
}

// Shared by the text block test and the whole-file test, so two golden files depend on these
// glyphs.
TextBlock twoGlyphText() {
    TextBlock text = FntWriter::buildTextBlock(FontProperties{});
    text.append(FntWriter::renderMapLine({'A', 0, 7}));
    text.append(FntWriter::renderMapLine({'B', 8, 6}));
    return text;
}

TEST(FntWriter, TextBlocksMatchTheGoldenFiles) {
    const TextBlock fresh = FntWriter::buildTextBlock(FontProperties{});
    EXPECT_EQ(fresh.serialise(), fixtureText("text_block_fresh.txt"));
    EXPECT_EQ(fresh.serialisedSize(), 88u);

    const TextBlock two = twoGlyphText();
    EXPECT_EQ(two.serialise(), fixtureText("text_block_two_glyphs.txt"));
    // Each glyph line adds five characters and a two-byte line end: 88 + 7 + 7 = 102.
    EXPECT_EQ(two.serialisedSize(), 102u);
}

TEST(FntWriter, WholeFileMatchesTheGoldenFile) {
    const auto image = fixtureBytes("image_1000.bin");
    ASSERT_EQ(image.size(), 1000u);
    const auto font = FntWriter::writeFnt(image, twoGlyphText());
    ASSERT_TRUE(font);
    const auto expected = fixtureBytes("font_1166.fnt");
    // Equal sizes keep the index in the loop within both vectors. The total is 64 + 1000 + 102 =
    // 1166 bytes.
    ASSERT_EQ(font->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ((*font)[i], expected[i]) << "first difference at offset " << i;
    }
}

TEST(FntWriter, EmptyImageFilePutsTheTextRightAfterTheHeader) {
    const auto font = FntWriter::writeFnt({}, FntWriter::buildTextBlock(FontProperties{}));
    ASSERT_TRUE(font);
    ASSERT_EQ(font->size(), 64u + 88u);
    // Four 32-bit fields, low byte first: picture offset 64, picture size 0, text offset 64 and
    // text size 88.
    const std::vector<std::uint8_t> sizes(font->begin() + 16, font->begin() + 32);
    EXPECT_EQ(sizes,
              (std::vector<std::uint8_t>{64, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 88, 0, 0, 0}));
    EXPECT_EQ(std::string(font->begin() + 64, font->end()), fixtureText("text_block_fresh.txt"));
}

TEST(FntWriter, PropertiesAreWrittenSignedOrAsEmptyText) {
    FontProperties p;
    p.sizeWidth = std::nullopt;
    p.sizeHeight = 8;
    // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit a 32-bit
    // int before the minus is applied.
    p.spacingX = -2147483647 - 1;
    p.spacingY = std::nullopt;
    p.colors = std::nullopt;
    p.offsetX = -1;
    p.offsetY = 0;
    const TextBlock text = FntWriter::buildTextBlock(p);
    const auto& lines = text.lines();
    ASSERT_EQ(lines.size(), 8u);
    // An empty property keeps its comma, so the other number of the pair stays in its place.
    EXPECT_EQ(lines[1], "Size = ,8");
    EXPECT_EQ(lines[2], "Spacing = -2147483648,");
    EXPECT_EQ(lines[3], "Colors = ");
    EXPECT_EQ(lines[4], "Offset = -1,0");
}

TEST(FntWriter, MapLinesWriteUnreadableSymbolsAsHexCodes) {
    struct Case {
        std::uint8_t symbol;
        std::int32_t x, width;
        std::string line;
    };
    const Case cases[] = {
        {'A', 0, 7, "A 0 7"},
        {'%', 1, 2, "% 1 2"},  // a value is inserted as text, never examined as a template
        {']', 3, 1, "] 3 1"},
        {'0', 4, 2, "0 4 2"},
        {'x', 5, 3, "x 5 3"},
        {0xE9, 16383, 400, "\xE9 16383 400"},  // bytes of the code page stay literal
        {0x80, 9, 9, "\x80 9 9"},
        {0xFF, 9, 9, "\xFF 9 9"},
        {' ', 12, 5, "0x20 12 5"},  // trimmed away by the engines when literal
        {';', 1, 1, "0x3B 1 1"},    // starts a comment
        {'[', 1, 1, "0x5B 1 1"},    // starts a section
        {0x00, 0, 1, "0x00 0 1"},
        {'\t', 0, 1, "0x09 0 1"},
        {'\n', 0, 1, "0x0A 0 1"},
        {0x1F, 0, 1, "0x1F 0 1"},
        {0x7F, 0, 1, "0x7F 0 1"},
    };
    // On failure the symbol is printed as a number, since a byte would be streamed as a character,
    // perhaps an unprintable one.
    for (const Case& c : cases) {
        EXPECT_EQ(FntWriter::renderMapLine({c.symbol, c.x, c.width}), c.line)
            << "symbol " << int(c.symbol);
    }
}

}  // namespace
}  // namespace tessivane
