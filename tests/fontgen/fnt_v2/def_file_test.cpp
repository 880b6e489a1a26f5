/*
 * Gives def text to readFontDef as string literals and checks the FontDef that comes back, then
 * checks the places sffSearchPaths lists for a sprite file. The fields of FontDef itself hold the
 * outcome of all [Def] sections together, while its defs keep a record for each section with its
 * repeated keys and unread lines. The paths are compared as strings, so no test puts a file on
 * disk.
 */
#include "fontgen/fnt_v2/def_file.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(FontDef, ReadsAsTheEngine) {
    const FontDef d = readFontDef(
        "\xEF\xBB\xBF; a comment line\r\n"
        "[FNT v2]\r\n"
        "fntversion = 2,00\r\n"
        "name = \"Title\"\r\n"
        "[Def]  ; the font\r\n"
        "  TYPE = Bitmap\r\n"
        "bankType=Sprite ; comment\r\n"
        "Size = 12 , 20\r\n"
        "size = 99,99\r\n"
        "Spacing = -1\r\n"
        "Colors = 300\r\n"
        "Offset = ,4\r\n"
        "File = font.sff\r\n"
        "=stray\r\n"
        "[Other]\r\n"
        "File = elsewhere.sff\r\n");
    EXPECT_TRUE(d.byteOrderMark);
    EXPECT_EQ(d.fntV2Line, 2u);
    EXPECT_EQ(d.fntVersion, "2,00");
    EXPECT_EQ(d.name, "Title");
    ASSERT_EQ(d.defs.size(), 1u);
    EXPECT_EQ(d.type, "bitmap");
    EXPECT_TRUE(d.bankBySprite());
    EXPECT_EQ(d.sizeWidth, 12);  // the first Size counts
    EXPECT_EQ(d.sizeHeight, 20);
    ASSERT_EQ(d.defs[0].repeatedKeys.size(), 1u);
    EXPECT_EQ(d.defs[0].repeatedKeys[0].line, 9u);
    EXPECT_EQ(d.spacingX, -1);
    EXPECT_EQ(d.spacingY, 0);
    EXPECT_EQ(d.colors, 255);
    // The empty part before the comma reads as 0 and the 4 still lands in offsetY.
    EXPECT_EQ(d.offsetX, 0);
    EXPECT_EQ(d.offsetY, 4);
    EXPECT_EQ(d.file, "font.sff");  // [Other] is not read
    EXPECT_EQ(d.defs[0].unreadLines, std::vector<std::uint64_t>{14});
    EXPECT_EQ(d.otherSections, std::vector<std::string>{"other"});
}

TEST(FontDef, EachDefSectionIsReadOverTheLast) {
    const FontDef d = readFontDef(
        "[Def]\nSize = 5,6\nColors = 16\nBankType = sprite\nFile = a.sff\n"
        "[Def]\nType = fixed\nFile = b.sff\n");
    ASSERT_EQ(d.defs.size(), 2u);
    EXPECT_EQ(d.sizeWidth, 5);  // no Size in the second: kept
    EXPECT_EQ(d.colors, 1);     // no Colors in the second: the engine's 0, held to 1
    EXPECT_TRUE(d.bankBySprite());
    EXPECT_EQ(d.type, "fixed");
    EXPECT_EQ(d.file, "b.sff");
    // With no [Def] at all colors stays 0; the raising to 1 comes with reading a section.
    EXPECT_EQ(readFontDef("nothing").colors, 0);
    EXPECT_EQ(readFontDef("[Def]").bankType, "palette");
}

TEST(FontDef, SpriteFileIsLookedForBesideTheDefFirst) {
    EXPECT_EQ(sffSearchPaths("fonts/title.def", "title.sff"),
              (std::vector<std::string>{"fonts/title.sff", "font/title.sff", "title.sff",
                                        "data/title.sff"}));
    // For a def without a folder, the place beside it and the bare name are one path, listed once.
    EXPECT_EQ(sffSearchPaths("title.def", "title.sff"),
              (std::vector<std::string>{"title.sff", "font/title.sff", "data/title.sff"}));
    EXPECT_EQ(sffSearchPaths("a/b.def", "/abs/x.sff"), std::vector<std::string>{"/abs/x.sff"});
}

}  // namespace
}  // namespace tessivane
