/*
 * Feeds font bytes to the FNT reader and checks the report that comes back: header fields,
 * picture, text, findings and whether the font loads or is readable. Helpers at the top build a
 * good font through the writer, or put hand-written text behind its picture; the tests then damage
 * header fields, blocks or text lines. Findings are matched by severity and a piece of their
 * wording, so rewording a message can fail a test. Later tests cover random damage, bounded
 * reports and reading from disk.
 */
#include "fontgen/fnt_v1/fnt_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>

#include "base/byte_fields.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "image/pcx_writer.h"
#include "tests/support/font_bytes.h"
#include "tests/support/strips.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The encoder's result is dereferenced unchecked, so the options must be ones that the strip can
// be encoded with.
Bytes pcxOf(const PcxWriteOptions& options = {}) {
    return *encodePcx(test::stripPicture(), options);
}

// A font as this program writes it, on the 13-column test strip.
Bytes ourFont(const std::vector<GlyphEntry>& glyphs, const Bytes& pcx = pcxOf(),
              FontProperties properties = {5, 5, 0, 0, 255, 0, 0}) {
    TextBlock text = FntWriter::buildTextBlock(properties);
    for (const GlyphEntry& g : glyphs) text.append(FntWriter::renderMapLine(g));
    return *FntWriter::writeFnt(pcx, text);
}

// Cuts the writer's text off behind the picture, appends the given bytes as they are and stores
// their count at offset 28. The text offset at 24 needs no change, because the picture in front of
// the text keeps its size.
Bytes fontWithText(const std::string& text, const Bytes& pcx = pcxOf()) {
    Bytes font = ourFont({}, pcx);
    font.resize(64 + pcx.size());
    font.insert(font.end(), text.begin(), text.end());
    writeLe32(font, 28, static_cast<std::uint32_t>(text.size()));
    return font;
}

// Matches a fragment of the message and the exact severity, so a warning that turns into an error
// fails its test. Other findings in the report do not matter.
bool hasFinding(const FntReport& r, FindingSeverity s, const std::string& part) {
    return std::any_of(r.findings.begin(), r.findings.end(), [&](const FntFinding& f) {
        return f.severity == s && f.message.find(part) != std::string::npos;
    });
}

// Joins the messages in report order. Mostly it explains a failed check, but the large-font test
// compares two such strings, which leaves severity out.
std::string allFindings(const FntReport& r) {
    std::string out;
    for (const auto& f : r.findings) out += f.message + "\n";
    return out;
}

// A round trip through writer and reader with no findings allowed. The empty height, the negative
// spacing and the vertical offset of 7 would show a dropped or swapped property.
TEST(FntReader, ReadsBackWhatTheWriterWrote) {
    const Bytes pcx = pcxOf();
    const Bytes font =
        ourFont({{'A', 1, 3}, {' ', 5, 2}, {';', 8, 4}}, pcx, {5, std::nullopt, -1, 2, 255, 0, 7});
    const FntReport r = readFnt(font);

    EXPECT_TRUE(r.findings.empty()) << allFindings(r);
    EXPECT_TRUE(r.readable());
    EXPECT_EQ(r.fileSize, font.size());
    EXPECT_EQ(r.header.pcxOffset, 64u);
    EXPECT_EQ(r.header.pcxSize, pcx.size());
    EXPECT_EQ(r.header.textOffset, 64u + pcx.size());
    EXPECT_EQ(r.header.comment, "Made by Tessivane");
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(r.picture->width, 13);
    EXPECT_EQ(r.picture->height, 5);
    EXPECT_TRUE(r.picture->decoded);
    EXPECT_TRUE(r.picture->engineDecoded);
    EXPECT_EQ(r.picture->pixelsDrawnDifferently, 0u);
    const EngineDef& d = r.text.def;
    EXPECT_EQ(d.sizeWidth, 5);
    EXPECT_EQ(d.sizeHeight, 0) << "an empty height";
    EXPECT_EQ(d.spacingX, -1);
    EXPECT_EQ(d.offsetY, 7);
    EXPECT_EQ(d.type, "variable");
    ASSERT_EQ(r.text.map.size(), 3u);
    // Space and semicolon come back as plain codes although the writer spells them in hex;
    // symbolWord keeps the spelling found in the text.
    EXPECT_EQ(r.text.map[1].code, ' ');
    EXPECT_EQ(r.text.map[1].symbolWord, "0x20");
    EXPECT_EQ(r.text.map[2].code, ';');
    EXPECT_EQ(r.text.map[2].x, 8);
    EXPECT_EQ(r.text.map[2].width, 4);
}

TEST(FntReader, ReadsOtherToolsFontsAsTheEnginesDo) {
    // Lower-case keys and sections, odd spacing, comments, LF line ends, tabs and hex symbols.
    const FntReport variable = readFnt(fontWithText(
        "; made by hand\n[def]  ; the header\n  size=5 , 5\n\tcolors = 32\ntype = variable\n"
        "OFFSET = -2,0\n[map]\n0x41 1 3 ; an A\nb\t5 2\r\n0x5b 8 4\n"));
    EXPECT_TRUE(variable.readable()) << allFindings(variable);
    EXPECT_EQ(variable.text.def.sizeWidth, 5);
    EXPECT_EQ(variable.text.def.colors, 32);
    EXPECT_EQ(variable.text.def.offsetX, -2);
    ASSERT_EQ(variable.text.map.size(), 3u);
    EXPECT_EQ(variable.text.map[0].code, 'A');
    EXPECT_EQ(variable.text.map[1].code, 'b');
    EXPECT_EQ(variable.text.map[1].x, 5);
    // This symbol needs its hex code: a line that starts with a literal [ ends the map, as a case
    // in the warnings test shows.
    EXPECT_EQ(variable.text.map[2].code, '[');

    // A fixed-width font names only the symbols; glyph i stands at i times the Size width.
    const FntReport fixed = readFnt(fontWithText(
        "[Def]\r\nSize = 4,5\r\nColors = 255\r\nType = Fixed\r\n[Map]\r\na\r\nb\r\nc\r\n"));
    EXPECT_TRUE(fixed.findings.empty()) << allFindings(fixed);
    ASSERT_EQ(fixed.text.map.size(), 3u);
    // Glyph 2 is cut at 2 * 4 = 8 and covers columns 8 to 11, so three glyphs fit in 13 columns
    // without a finding.
    EXPECT_EQ(fixed.shownCut(fixed.text.map[2]).x, 8);
    EXPECT_EQ(fixed.shownCut(fixed.text.map[2]).width, 4);

    // A fourth fixed glyph runs past the 13 columns: the engine draws its last column transparent.
    const FntReport past =
        readFnt(fontWithText("[Def]\nSize = 4,5\nType = Fixed\n[Map]\na\nb\nc\nd\n"));
    EXPECT_TRUE(past.readable());
    EXPECT_TRUE(hasFinding(past, FindingSeverity::warning,
                           "text line 8: map entry \"d\" (0x64) (columns 12 to 15) runs past the "
                           "picture's width of 13"))
        << allFindings(past);
}

// One way to alter a font and the fragment its finding must contain. A null function means the
// loop builds the font itself; only the error test handles that, while the warnings test calls the
// function unconditionally.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* finding;
};

TEST(FntReader, DamagedFontsAreErrorsNotReads) {
    const Bytes good = ourFont({{'A', 1, 3}, {'B', 5, 2}});
    const std::size_t pcxSize = pcxOf().size();
    const std::vector<Damage> cases = {
        {"truncated header", [](Bytes& b) { b.resize(40); }, "shorter than the 64-byte header"},
        {"truncated text", [](Bytes& b) { b.resize(b.size() - 10); }, "text block"},
        {"truncated picture", [=](Bytes& b) { b.resize(64 + pcxSize / 2); }, "PCX block"},
        {"signature", [](Bytes& b) { b[0] = 'e'; }, "signature"},
        {"PCX size past the end", [](Bytes& b) { writeLe32(b, 20, 0xFFFFFFF0u); }, "past the end"},
        {"text offset wraps in 32 bits",
         [](Bytes& b) {
             // Offset and size add up to 1 if the sum is kept in 32 bits, which would seem to lie
             // inside the file. The range check has to work without that wrap to report this font.
             writeLe32(b, 24, 0xFFFFFFFFu);
             writeLe32(b, 28, 2);
         },
         "past the end"},
        {"PCX inside the header", [](Bytes& b) { writeLe32(b, 16, 8); },
         "inside the 64-byte header"},
        {"not a PCX", [](Bytes& b) { b[64] = 0; }, "not a PCX file"},
        {"4-bit picture", nullptr, "engines need 8 bits in one plane"},
        {"no palette", nullptr, "no 256-colour palette"},
        {"no map", nullptr, "no [Map] section"},
        {"no [Def]", nullptr, "no [Def] section; Ikemen GO cannot load"},
        {"picture the engine cannot load",
         [](Bytes& b) {
             // The file becomes 664 bytes: picture at 64 to 563, text at 564 to 663. Both blocks
             // fit and touch, so the finding must come from the picture's own length and not from
             // a range check.
             b.resize(64 + 600);  // a picture block shorter than header and palette
             writeLe32(b, 20, 500);
             writeLe32(b, 24, 564);
             writeLe32(b, 28, 100);
         },
         "the engine cannot load the picture: the picture block is 500 bytes"},
        {"header asks for a huge picture",
         [](Bytes& b) {
             b[64 + 8] = b[64 + 9] = b[64 + 10] = b[64 + 11] = 0x3F;  // 16384 x 16384
             // Bytes 66 and 67 of a PCX header are the bytes per line, low byte first: 0x4000 =
             // 16384. The data is still that of a 13 by 5 picture, far from enough for such rows.
             b[64 + 66] = 0x00, b[64 + 67] = 0x40;
         },
         "far too short"},
    };
    for (const Damage& c : cases) {
        Bytes font = good;
        const std::string name = c.name;
        // These names must match the table entries whose function is null. An entry missed here
        // would reach the last branch, where calling an empty std::function throws.
        if (name == "4-bit picture") {
            auto four = RasterImage::create(13, 5, PixelFormat::indexed4);
            font = ourFont({}, *encodePcx(*four));
        } else if (name == "no palette") {
            PcxWriteOptions options;
            options.palette = false;
            font = ourFont({}, pcxOf(options));
        } else if (name == "no map") {
            font = fontWithText("[Def]\nSize = 5,5\n");
        } else if (name == "no [Def]") {
            font = fontWithText("[Map]\nA 1 3\n");
        } else {
            c.damage(font);
        }
        const FntReport r = readFnt(font);
        EXPECT_FALSE(r.readable()) << name;
        EXPECT_TRUE(hasFinding(r, FindingSeverity::error, c.finding)) << name << ":\n"
                                                                      << allFindings(r);
    }
}

TEST(FntReader, DoubtfulFontsStayReadableWithWarnings) {
    const Bytes good = ourFont({{'A', 1, 3}});
    const std::vector<Damage> cases = {
        {"version", [](Bytes& b) { b[12] = 1; }, "version bytes are 01 01 00 00"},
        {"bytes after the text", [](Bytes& b) { b.push_back(0); }, "1 bytes follow"},
        {"text not after the picture",
         [](Bytes& b) {
             const std::uint32_t textOffset = b[24] | (b[25] << 8);
             // Copied before the cut, because the resize discards the text. Four zero bytes then
             // go in between and the header's offset grows by 4, so the text is still found whole
             // behind a gap.
             const Bytes tail(b.begin() + textOffset, b.end());
             b.resize(textOffset);
             b.insert(b.end(), 4, 0);
             b.insert(b.end(), tail.begin(), tail.end());
             writeLe32(b, 24, textOffset + 4);
         },
         "not right after the PCX block"},
        {"zero size width",
         [](Bytes& b) {
             b = ourFont({{'A', 1, 3}}, pcxOf(), {0, 5, 0, 0, 255, 0, 0});
         },
         "Size width is 0"},
        {"empty size width",
         [](Bytes& b) {
             b = ourFont({{'A', 1, 3}}, pcxOf(), {std::nullopt, 5, 0, 0, 255, 0, 0});
         },
         "Size width is empty"},
        {"duplicate symbol",
         [](Bytes& b) {
             b = ourFont({{'A', 1, 3}, {'B', 5, 2}, {'A', 8, 4}});
         },
         "\"A\" (0x41) is mapped 2 times (text lines 9, 11); Ikemen GO uses text line 11"},
        {"entry past the picture",
         [](Bytes& b) {
             b = ourFont({{'A', 1, 3}, {'B', 11, 3}});
         },
         "(columns 11 to 13) runs past the picture's width of 13; the engine draws the columns "
         "beyond it transparent"},
        {"entry without width and Size width 0",
         [](Bytes& b) { b = fontWithText("[Def]\nSize = 0,5\n[Map]\nA 1\n"); },
         "has no width and the Size width is 0, so the engine draws nothing for it"},
        {"numbers the engine reads otherwise",
         [](Bytes& b) { b = fontWithText("[Def]\nSize = 5,5\n[Map]\nA 1px 3\n"); },
         "position \"1px\" is not a whole number; engines read it as 1"},
        {"negative width", [](Bytes& b) { b = fontWithText("[Def]\nSize = 4,5\n[Map]\nA 2 -3\n"); },
         "width -3 is negative: Ikemen GO cuts \"A\" (0x41) 3 wide at 2 and moves the running "
         "position to 10"},
        {"Size without =", [](Bytes& b) { b = fontWithText("[Def]\nSize 5,5\n[Map]\nA 1 3\n"); },
         "\"Size\" has no \"=\", so engines read no value from it"},
        {"map ended by a [ line",
         [](Bytes& b) { b = fontWithText("[Def]\nSize = 5,5\n[Map]\nA 1 3\n[ 5 2\n"); },
         "text line 5: a line starting with \"[\" ends [Map] for the engines"},
        {"map before def", [](Bytes& b) { b = fontWithText("[Map]\nA 1 3\n[Def]\nSize = 5,5\n"); },
         "[Map] comes before [Def], so Ikemen GO reads the map with a Size width of 0"},
        {"a second key",
         [](Bytes& b) { b = fontWithText("[Def]\nSize = 5,5\nsize = 4,4\n[Map]\nA 1 3\n"); },
         "text line 3: \"size\" is given again; engines take its first line (text line 2)"},
        {"palette banks that miss the glyph colours",
         [](Bytes& b) {
             // Colors 32 leaves entries 224 to 255 to the palette banks, so glyph pixels of index
             // 1 keep their colour whichever bank is chosen.
             b = ourFont({{'A', 1, 3}}, pcxOf(), {5, 5, 0, 0, 32, 0, 0});
         },
         "glyph pixels use palette index 1, outside the top 32 entries that the 7 palette banks "
         "replace"},
        {"symbols only the code page can draw",
         [](Bytes& b) { b = fontWithText("[Def]\nSize = 5,5\n[Map]\n\x80 1 3\n0x85 5 2\n"); },
         "symbols 0x80 (\xE2\x82\xAC), 0x85 (\xE2\x80\xA6) can never be drawn from text"},
        {"long symbol word",
         [](Bytes& b) { b = fontWithText("[Def]\nSize = 5,5\n[Map]\nAB 1 3\n"); },
         "engines take only its first"},
        {"PCX version 3", [](Bytes& b) { b[65] = 3; }, "PCX version 3"},
        {"text before the first section",
         [](Bytes& b) { b = fontWithText("made by hand\n[Def]\nSize = 5,5\n[Map]\nA 1 3\n"); },
         "text line 1: text before the first section is ignored"},
    };
    for (const Damage& c : cases) {
        Bytes font = good;
        c.damage(font);
        const FntReport r = readFnt(font);
        EXPECT_TRUE(r.readable()) << c.name << ":\n" << allFindings(r);
        EXPECT_TRUE(hasFinding(r, FindingSeverity::warning, c.finding)) << c.name << ":\n"
                                                                        << allFindings(r);
    }
}

// Whatever the bytes, the reader only reports; the sanitizer build watches every read.
TEST(FntReader, SurvivesRandomDamage) {
    const Bytes good = ourFont({{'A', 1, 3}, {'B', 5, 2}, {'C', 8, 4}});
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        Bytes font = good;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Needs at least one byte, since a remainder by zero is undefined; the check at the
            // end of the loop stops the edits once a cut leaves nothing.
            const std::size_t at = random() % font.size();
            switch (random() % 3) {
                case 0:
                    font[at] = static_cast<std::uint8_t>(random());
                    break;
                case 1:
                    font.resize(at);
                    break;
                default:
                    // Rounds the position down to a multiple of 4, so 22 becomes 20, and flips the
                    // top bit there. In the header this can hit the lowest byte of a 32-bit offset
                    // or size and move it by 128, a value only slightly wrong.
                    font[at & ~std::size_t{3}] ^= 0x80;
                    break;
            }
            if (font.empty()) break;
        }
        const FntReport r = readFnt(font);
        EXPECT_EQ(r.fileSize, font.size());
    }
}

// A font of thousands of bad lines gives a report of a few hundred findings, the rest counted;
// a symbol mapped many times names ten of its lines.
TEST(FntReader, ReportsStayBounded) {
    std::string text = "[Def]\nSize = 5,5\nColors = 255\n[Map]\n";
    for (int i = 0; i < 2000; ++i) text += "A 1px 3\n";
    const FntReport r = readFnt(fontWithText(text));
    EXPECT_EQ(r.findings.size(), kMaxFindings);
    // Findings beyond the limit are counted in moreFindings and not stored, so the two together
    // must give the full number. The [Def] lines above must raise none of their own.
    EXPECT_EQ(r.findings.size() + r.moreFindings, 2001u) << "2000 positions and one duplicate";
    EXPECT_TRUE(r.readable());

    std::string dup = "[Def]\nSize = 5,5\n[Map]\n";
    for (int i = 0; i < 15; ++i) dup += "A 1 3\n";
    EXPECT_TRUE(hasFinding(readFnt(fontWithText(dup)), FindingSeverity::warning,
                           "mapped 15 times (text lines 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 and 5 "
                           "more); Ikemen GO uses text line 18"));
}

// `loads`: the engine loads the font at all, though it may draw it otherwise than written; and
// what the engine does with the [Def] keys that send it elsewhere.
TEST(FntReader, SaysWhetherTheEngineLoadsTheFontAtAll) {
    Bytes signature = ourFont({{'A', 1, 3}});
    signature[0] = 'e';
    struct Case {
        const char* name;
        Bytes font;
        // Two separate answers: the font without [Map] loads but is not readable, the one without
        // [Def] is neither, and the one with a File key is both.
        bool loads, readable;
        FindingSeverity severity;
        std::string finding;  // empty: none looked for
    };
    // The last case holds a value of 5000 characters. Its finding quotes 60 of them and gives the
    // full length, so one long line cannot swell the report.
    const Case cases[] = {
        {"ours", ourFont({{'A', 1, 3}}), true, true, FindingSeverity::error, ""},
        {"no [Map]", fontWithText("[Def]\nSize = 5,5\n"), true, false, FindingSeverity::error,
         "no [Map] section"},
        {"no [Def]", fontWithText("[Map]\nA 1 3\n"), false, false, FindingSeverity::error,
         "no [Def] section"},
        {"signature", signature, false, false, FindingSeverity::error, "signature"},
        {"TrueType", fontWithText("[Def]\nSize = 5,5\nType = TrueType\n[Map]\nA 1 3\n"), true,
         false, FindingSeverity::error,
         "text line 3: Type TrueType sends the font to Ikemen GO's TrueType drawing, which stops "
         "with an error when it draws this font"},
        {"File", fontWithText("[Def]\nSize = 5,5\nFile = glyphs.sff\n[Map]\nA 1 3\n"), true, true,
         FindingSeverity::warning,
         "File \"glyphs.sff\" makes Ikemen GO load that sprite file (beside this font) and stop "
         "with an error if it is missing or unreadable; if it loads, the glyphs are still cut "
         "from this font's picture"},
        {"a long value, cut in the finding",
         fontWithText("[Def]\nSize = 5,5\nType = " + std::string(5000, 'x') + "\n[Map]\nA 1 3\n"),
         true, true, FindingSeverity::warning,
         "Type \"" + std::string(60, 'x') + "...\" (5000 bytes) is neither Variable nor Fixed"},
    };
    for (const Case& c : cases) {
        const FntReport r = readFnt(c.font);
        EXPECT_EQ(r.loads, c.loads) << c.name;
        EXPECT_EQ(r.readable(), c.readable) << c.name << ":\n" << allFindings(r);
        if (!c.finding.empty()) {
            EXPECT_TRUE(hasFinding(r, c.severity, c.finding)) << c.name << ":\n" << allFindings(r);
        }
    }
}

// A font of a few MiB is read from its file a piece at a time: the report is the one of its
// bytes in memory, with the pixels the engine draws otherwise (a run crosses a line end midway)
// and the palette indexes its glyphs use below the banks.
TEST(FntReader, ALargeFontFromItsFileGivesTheReportOfItsBytes) {
    std::mt19937 random(11);
    const int width = 2000, height = 1200;
    Bytes data;
    for (int y = 0; y < height; ++y) {
        // In PCX data a byte with both top bits set is a run count, so literals stay below 0xC0
        // and give one pixel each. Row 600 has 1999 of them; the run 0xC3, three pixels long,
        // fills its last column and spills over.
        const int literals = y == 600 ? width - 1 : width;
        for (int x = 0; x < literals; ++x)
            data.push_back(static_cast<std::uint8_t>(random() % 0xC0));
        if (y == 600) data.push_back(0xC3), data.push_back(200);  // 2 of 3 into the next line
    }
    const Bytes pcx = test::pcxBlock(test::PcxBlock().size(width, height).data(data));
    // Colors 64 leaves entries 192 to 255 to the banks. The literals range from 0 to 191 and so
    // lie below them, which the palette warning checked at the end depends on.
    const Bytes font =
        fontWithText("[Def]\nSize = 100,1200\nColors = 64\n[Map]\nA 0 100\nB 1000 100\n", pcx);
    test::TempDir dir;
    test::writeBytes(dir.file("big.fnt"), font);

    const FntReport memory = readFnt(font);
    const FntFileRead file = readFntFile(dir.file("big.fnt"));
    ASSERT_TRUE(file.report) << file.error;
    EXPECT_EQ(allFindings(*file.report), allFindings(memory));
    ASSERT_TRUE(memory.picture && file.report->picture);
    EXPECT_EQ(file.report->picture->pixelsDrawnDifferently, memory.picture->pixelsDrawnDifferently);
    EXPECT_EQ(file.report->loads, memory.loads);
    // Two reports that both missed the damage would also agree, so these checks make sure that the
    // spilled run and the low palette indexes were noticed.
    EXPECT_GT(memory.picture->pixelsDrawnDifferently, 0u);
    EXPECT_TRUE(hasFinding(memory, FindingSeverity::error, "runs cross line ends"));
    EXPECT_TRUE(
        hasFinding(memory, FindingSeverity::warning, "glyph pixels use palette indexes 1, 2"));
}

// A file read gives a report or an error text. Three kinds of path must be refused, each with its
// reason, and then an ordinary font must still get through.
TEST(FntReader, FileThatCannotBeReadSaysWhy) {
    test::TempDir dir;
    ASSERT_TRUE(dir.ok());
    EXPECT_NE(readFntFile(dir.file("none.fnt")).error.find("no such file"), std::string::npos);
    EXPECT_NE(readFntFile(dir.path()).error.find("not a regular file"), std::string::npos);
    // Opening a named pipe for reading normally blocks until something opens it for writing, and
    // nothing here does. A reader that waited would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(dir.file("pipe.fnt").c_str(), 0600), 0);
    EXPECT_NE(readFntFile(dir.file("pipe.fnt")).error.find("not a regular file"), std::string::npos)
        << "and it does not wait for a writer";
    test::writeBytes(dir.file("a.fnt"), ourFont({{'A', 1, 3}}));
    const FntFileRead read = readFntFile(dir.file("a.fnt"));
    ASSERT_TRUE(read.report);
    EXPECT_TRUE(read.report->readable());
}

}  // namespace
}  // namespace tessivane
