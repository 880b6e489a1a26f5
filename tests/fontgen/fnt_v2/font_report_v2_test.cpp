/*
 * Runs inspectFontV2 on def text and sprite bytes in memory, and inspectFontV2File on files in a
 * temporary folder, and checks the FntV2Report they give. The report carries both facts, such as
 * banks and the character map, and findings with a severity, a message and the sprites concerned.
 * Fonts come from FntV2Writer where nothing should be found, and from the hand-made sprite files
 * where something should.
 */
#include "fontgen/fnt_v2/font_report_v2.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SpriteNode;

// A 2 x 1 sprite packed as RLE8: 0x42 is a run of two pixels (0x40 | 2) and 1 is their index.
SpriteNode sprite(std::int16_t group, std::int16_t number, std::uint8_t depth = 8) {
    SpriteNode s;
    s.group = group;
    s.number = number;
    s.width = 2;
    s.height = 1;
    s.depth = depth;
    s.format = 2;
    s.data = test::sized(2, {0x42, 1});
    return s;
}

// Both the words and the severity must match. Empty words are found in any message, so passing ""
// asks whether there is a finding of that severity at all.
bool saysSomething(const FntV2Report& r, const std::string& words, FindingSeverity severity) {
    for (const FntFinding& f : r.findings)
        if (f.severity == severity && f.message.find(words) != std::string::npos) return true;
    return false;
}

// Printed when a check fails, to show what the report said instead.
std::string all(const FntV2Report& r) {
    std::string s;
    for (const FntFinding& f : r.findings) s += f.message + "\n";
    return s;
}

TEST(FntV2Report, AWrittenFontIsReadableAndMapped) {
    RasterImage strip = *RasterImage::create(5, 2, PixelFormat::indexed8);
    strip.row(0)[1] = 9;
    const std::vector<GlyphEntry> g = {{0, 0, 2}, {0, 2, 3}};
    FontProperties p;
    p.sizeWidth = 2;
    p.sizeHeight = 2;
    p.colors = 128;
    const FntV2Files files = FntV2Writer::build(strip, g, "A\xD0\x96", p, "t");
    ASSERT_TRUE(files.ok());
    const FntV2Report r = inspectFontV2(files.def, files.sff, "");
    EXPECT_TRUE(r.readable()) << all(r);
    EXPECT_TRUE(r.findings.empty()) << all(r);
    EXPECT_EQ(r.format, "v2");
    EXPECT_EQ(r.sffVersion, "2.01");
    EXPECT_EQ(r.spriteCount, 2u);
    EXPECT_EQ(r.paletteCount, 1u);  // 255 / 128
    ASSERT_EQ(r.banks.size(), 1u);
    EXPECT_EQ(r.banks[0].source, "palette (0,0)");
    EXPECT_EQ(r.banks[0].paletteDepth, 8);
    ASSERT_EQ(r.map.size(), 2u);
    EXPECT_EQ(r.map[0].code, 'A');
    EXPECT_EQ(r.map[0].symbol, "A");
    EXPECT_EQ(r.map[0].width, 2);
    EXPECT_EQ(r.map[0].height, 2);
    EXPECT_EQ(r.map[1].code, 0x416);
    EXPECT_EQ(r.map[1].symbol, "\xD0\x96");
    // The glyph began at column 2 of the strip, but as a sprite of its own it starts at 0.
    EXPECT_EQ(r.map[1].x, 0);
    EXPECT_EQ(r.map[1].spriteFormat, "RLE8");
}

TEST(FntV2Report, FindsWhatTheEngineReadsOtherwise) {
    const std::string def = "[Def]\nSize = 2,1\nFile = x.sff\n";
    SpriteNode fiveBit = sprite(0, 'C', 5);
    // Positions matter to the messages below: sprite 3 repeats the number of sprite 0, and sprite
    // 2 has number -5, which is 65536 - 5 = 65531 when read unsigned.
    const Bytes file =
        test::sff2({sprite(0, 'A'), sprite(1, 'A'), sprite(0, -5), sprite(0, 'A'), fiveBit},
                   {{0, 0, 256, 0, test::rampPalette(1, 0)}});
    const FntV2Report r = inspectFontV2(def, file, "");
    EXPECT_TRUE(r.loads);
    EXPECT_FALSE(saysSomething(r, "", FindingSeverity::error)) << all(r);
    EXPECT_TRUE(saysSomething(r, "outside group 0", FindingSeverity::warning)) << all(r);
    EXPECT_TRUE(saysSomething(r, "(0,-5) (written as 65531)", FindingSeverity::warning)) << all(r);
    EXPECT_TRUE(
        saysSomething(r, "sprite 3 (0,65) (the engine keeps sprite 0)", FindingSeverity::warning))
        << all(r);
    EXPECT_TRUE(saysSomething(r, "5-bit sprites: the engine draws those through their own",
                              FindingSeverity::warning))
        << all(r);
}

// Each finding about sprites names the ones the engine keeps, each once, so a thousand copies of
// one number name one sprite; findings about the font as a whole name none.
TEST(FntV2Report, FindingsNameTheSpritesTheyAreAbout) {
    // One sprite for each finding: a repeated number, a group other than 0, a negative number and
    // a 5-bit depth.
    std::vector<SpriteNode> sprites = {sprite(0, 'B'), sprite(1, 'A'), sprite(0, -5),
                                       sprite(0, 'A', 5)};
    for (int i = 0; i < 1000; ++i) sprites.push_back(sprite(0, 'B'));
    const FntV2Report r =
        inspectFontV2("[Def]\nSize = 2,1\nFile = x.sff\n",
                      test::sff2(sprites, {{0, 0, 256, 0, test::rampPalette(1, 0)}}), "");
    ASSERT_TRUE(r.loads) << all(r);
    // Gives the sprites of the first finding with these words. When there is none it records a
    // failure and returns an empty list, so the check of "5-bit sprites" cannot pass for want of a
    // finding.
    const auto named = [&](const std::string& words) {
        for (const FntFinding& f : r.findings)
            if (f.message.find(words) != std::string::npos) return f.sprites;
        ADD_FAILURE() << "no finding says " << words << "\n" << all(r);
        return std::vector<FindingSprite>{};
    };
    EXPECT_EQ(named("used twice"), (std::vector<FindingSprite>{{0, 'B'}}));
    EXPECT_EQ(named("outside group 0"), (std::vector<FindingSprite>{{1, 'A'}}));
    EXPECT_EQ(named("above 32767"), (std::vector<FindingSprite>{{0, -5}}));
    EXPECT_TRUE(named("5-bit sprites").empty()) << "a palette finding is about the bank";
}

TEST(FntV2Report, FontsTheEngineStopsOn) {
    const Bytes good = test::sff2({sprite(0, 'A')}, {{0, 0, 256, 0, test::rampPalette(1, 0)}});
    struct Row {
        const char* what;
        std::string def;
        // nullopt stands for a sprite file that could not be read, as opposed to one that was read
        // and is damaged.
        std::optional<Bytes> sff;
        const char* says;
    };
    // The damaged file stops at byte 50, inside the 512-byte header. The last three rows pass good
    // sprite bytes, so their error must come from the def.
    const Row rows[] = {
        {"missing sprite file", "[Def]\nFile = x.sff", std::nullopt, "cannot be read"},
        {"damaged sprite file", "[Def]\nFile = x.sff", Bytes(good.begin(), good.begin() + 50),
         "cut short"},
        {"no File", "[Def]\nSize = 1,1", good, "names no sprite file"},
        {"no [Def]", "[Map]\nFile = x.sff", good, "no [Def]"},
        {"TrueType", "[Def]\nType = TrueType\nFile = x.ttf", good, "TrueType"},
    };
    for (const Row& row : rows) {
        // The third argument is the reason a sprite file could not be read; it is passed for all
        // rows, though just the first lacks the bytes.
        const FntV2Report r = inspectFontV2(row.def, row.sff, "x.sff: no such file");
        EXPECT_FALSE(r.readable()) << row.what;
        EXPECT_TRUE(saysSomething(r, row.says, FindingSeverity::error)) << row.what << "\n"
                                                                        << all(r);
    }
}

TEST(FntV2Report, TheSpriteFileIsFoundBesideTheDef) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const Bytes sff = test::sff2({sprite(0, 'A')}, {{0, 0, 256, 0, test::rampPalette(1, 0)}});
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before they are inspected.
    std::ofstream(dir.file("font.def")) << "[Def]\nSize = 2,1\nFile = font.sff\n";
    std::ofstream(dir.file("lost.def")) << "[Def]\nFile = nowhere.sff\n";
    // Binary mode keeps bytes equal to a line feed from being changed on Windows.
    std::ofstream(dir.file("font.sff"), std::ios::binary)
        .write(reinterpret_cast<const char*>(sff.data()), static_cast<std::streamsize>(sff.size()));
    const FntV2FileRead found = inspectFontV2File(dir.file("font.def"));
    ASSERT_TRUE(found.report) << found.error;
    EXPECT_EQ(found.report->sffPath, dir.file("font.sff"));
    EXPECT_TRUE(found.report->readable()) << all(*found.report);
    const FntV2FileRead lost = inspectFontV2File(dir.file("lost.def"));
    // A missing sprite file still gives a report, with the failure as a finding that names the
    // path beside the def. A missing def, checked last, gives an error instead.
    ASSERT_TRUE(lost.report);
    EXPECT_TRUE(saysSomething(*lost.report, dir.file("nowhere.sff") + ": no such file",
                              FindingSeverity::error))
        << all(*lost.report);
    EXPECT_FALSE(inspectFontV2File(dir.file("none.def")).error.empty());
}

}  // namespace
}  // namespace tessivane
