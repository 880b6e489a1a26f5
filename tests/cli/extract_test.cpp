// extract and the generate command it prints: a font made again from its strip draws every
// symbol as the original did.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/utf8.h"
#include "cli_support.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "tests/support/font_bytes.h"

namespace tessivane::test {
namespace {

using Args = std::vector<std::string>;

// An 8-bit picture block holding `pixels` (width x height indexes) as literal bytes of the run
// code, with the default palette but for `colors`, the first entries given as R, G, B.
FontBytes picture(std::uint16_t width, std::uint16_t height, const std::vector<int>& pixels,
                  std::vector<std::uint8_t> colors = {}) {
    FontBytes data;
    for (const int p : pixels) {
        // A byte of 0xC0 or more would be read as a run count, so it gets a count of one in front:
        // 200 is stored as 0xC1 0xC8, while 191 is stored as it is.
        if (p >= 0xC0) data.push_back(0xC1);
        data.push_back(static_cast<std::uint8_t>(p));
    }
    return pcxBlock(PcxBlock().size(width, height).data(data).colors(std::move(colors)));
}

// Goes row by row, the order in which the picture block stores pixels. The index function is a
// plain function pointer, so a lambda passed here may not capture anything.
std::vector<int> pixelsBy(int width, int height, int (*index)(int x, int y)) {
    std::vector<int> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(index(x, y));
    return out;
}

// One font for both round-trip tests. `symbolsFile` makes the first test pass --symbols-file and
// the second skip the case; a text in `generateSays` must appear among the warnings, while an
// empty one demands that there are none.
struct RoundTripCase {
    const char* name;
    FontBytes font;
    bool symbolsFile = false;
    const char* generateSays = "";  // what generate may warn of, "" for nothing
};

// Each case puts one group of difficult properties into a tiny picture, and both round-trip tests
// go through the list. A new case is therefore also turned into an FNT v2 font unless it sets
// `symbolsFile`.
std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> cases;
    // Indexes high enough to need the run code's escape, and transparent pixels between.
    const auto busy = [](int x, int y) {
        // Gives 0 or a value from 191 to 200, of which 192 and up need the escape. Pixel (0,0)
        // gives 0, and pixel (1,0) gives 7 and so 197.
        const int v = (x * 7 + y * 13) % 11;
        return v == 0 ? 0 : 190 + v;
    };
    // In this picture of 10 columns B covers 3 and 4 and the single quote 4 to 6, so they share
    // column 4; the double quote at 8 with width 4 reaches columns 10 and 11, which do not exist.
    // The semicolon is written as 0x3B because the character itself begins a comment.
    cases.push_back(
        {"variable glyphs that touch, overlap and run past the picture, symbols the shell must "
         "quote",
         fontFile(picture(10, 3, pixelsBy(10, 3, busy)),
                  "[Def]\nSize = 3,3\nSpacing = 1,0\nColors = 255\nOffset = -2,1\n[Map]\n"
                  "A 0 3\nB 3 2\n' 4 3\n\" 8 4\n$\n\\ 1 1\n0x3B 2 2\n0x5B 5 1\n0xE9 6 2\n- 0 1\n"
                  "` 9 1\n* 3 3\n")});
    // Blank and comment lines take up cells too: D is the sixth line after [Map], so its cell
    // starts at 5 * 2 = 10 and covers columns 10 and 11 of a picture that ends at 10.
    cases.push_back(
        {"a fixed font with A 0 0 lines, blank and comment lines, its last cell past the picture",
         fontFile(picture(11, 2, pixelsBy(11, 2, [](int x, int y) { return 1 + (x + y) % 5; })),
                  "[Def]\nSize = 2,2\nSpacing = 1,0\nColors = 255\nType = Fixed\n[Map]\n"
                  "A 0 0\nB 0 0\n\n; a comment\nC 0 0\nD\n")});
    // A has two map lines, and the later one, 1 3, is the one the engine uses. The eight pixels
    // have different indexes, so a glyph cut from the wrong columns shows in the comparison.
    cases.push_back(
        {"a space glyph, a symbol mapped twice (kept once, the engine's), no Colors or Offset",
         fontFile(picture(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}),
                  "[Def]\nSize = 4,2\nSpacing = 2,0\n[Map]\n0x20 0 2\nA 2 2\n! 0 4\nA 1 3\n")});
    // Two banks of the top 112 entries: bank 1 draws entry 144 in the colour of entry 32, which no
    // pixel uses; entries 1 to 31 are used, and entry 5 is magenta.
    std::vector<int> banked;
    // The 32 indexes and the two pixels of 144 fill 17 x 2 = 34 pixels. With Colors = 112 the top
    // bank is entries 144 to 255 and bank 1 is 32 to 143, so 144 turns into 32 there, and a strip
    // that loses the unused entry 32 would draw bank 1 wrongly.
    for (int i = 0; i < 32; ++i) banked.push_back(i);
    banked.insert(banked.end(), {144, 144});
    std::vector<std::uint8_t> magenta(3 * 6, 9);
    // Bytes 15 to 17 are the sixth entry, index 5. Magenta is thus a colour of the glyphs
    // themselves, so it cannot also mark the borders between them in the strip.
    magenta[15] = 255, magenta[16] = 0, magenta[17] = 255;
    cases.push_back({"two palette banks", fontFile(picture(17, 2, banked, magenta),
                                                   "[Def]\nSize = 3,2\nColors = 112\n[Map]\n"
                                                   "A 0 8\nB 8 9\n")});
    // Each symbol has one column with an index of its own, so two symbols exchanged in the printed
    // command would be drawn in the wrong colours.
    cases.push_back(
        {"control and invisible symbols, one windows-1252 lacks, a leading minus",
         fontFile(picture(11, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
                  "[Def]\nSize = 1,1\n[Map]\n- 0 1\n0x01 1 1\n0x09 2 1\n0x1B 3 1\n0x7F 4 1\n"
                  "0x81 5 1\n0x9B 6 1\n0xA0 7 1\n0xAD 8 1\n0xFF 9 1\n' 10 1\n"),
         false, "can never be drawn from text"});
    // The engine cuts the first run at the line end and drops its rest: the strip holds what the
    // engine draws, not what a PCX reader would.
    cases.push_back({"a picture whose runs cross line ends",
                     fontFile(pcxBlock(PcxBlock().size(3, 2).data({0xC4, 7, 0xC3, 9, 0xC2, 8})),
                              "[Def]\nSize = 1,2\n[Map]\nA 0 2\nB 2 1\n")});
    // Arguments of a program end at their first zero byte, so this symbol can reach generate only
    // through a file.
    cases.push_back({"a zero-byte symbol, through a symbols file",
                     fontFile(picture(3, 1, {1, 2, 3}),
                              "[Def]\nSize = 1,1\n[Map]\n0x00 0 1\n"
                              "A 1 2\n"),
                     true});
    return cases;
}

// The renderers take text, not codes, so a symbol's code is written as UTF-8 first: 0xE9 becomes
// the bytes C3 A9.
std::string utf8(std::int32_t code) {
    std::string out;
    appendUtf8(out, static_cast<char32_t>(code));
    return out;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure it
// returns a font with an empty definition and picture, so the caller goes on with a recorded
// failure instead of reading an empty optional.
EngineFont load(const std::string& path) {
    const FontFileBytes file = readFontFile(path);
    EXPECT_TRUE(file.bytes) << file.error;
    EngineFontLoad loaded = loadEngineFont(file.bytes.value_or(FontBytes{}));
    EXPECT_TRUE(loaded.font) << path << ": " << loaded.error;
    return loaded.font ? std::move(*loaded.font)
                       : EngineFont(readEngineText("[Def]\n"), EnginePicture{});
}

// Output without a final line end gives a marker text, which cannot pass for a command. When there
// is just one line, rfind finds nothing and npos + 1 wraps to 0, so the whole line is returned.
std::string lastLine(std::string out) {
    if (out.empty() || out.back() != '\n') return "<no line end: " + out + ">";
    out.pop_back();
    return out.substr(out.rfind('\n') + 1);
}

class Extract : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        // The space in the folder's name means that a path printed without quotes would reach the
        // shell as two words.
        std::filesystem::create_directory(dir.file("my fonts"));
    }
    CliResult run(const Args& args) { return runCliBinary(dir, args); }
    TempDir dir;
};

TEST_F(Extract, ThePrintedGenerateMakesAFontThatDrawsEverySymbolAsTheOriginalDid) {
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        // Names the shell would split, expand or end a quote in.
        const std::string font = dir.file("my fonts/it's $HOME.fnt");
        const std::string strip = dir.file("my fonts/strip \"1\".pcx");
        const std::string symbols = dir.file("my fonts/symbols `x`.txt");
        // Written again for each case, because the printed command has this same path as its
        // output and replaces the font.
        writeBytes(font, c.font);
        Args args{"extract", font, "--image", strip};
        if (c.symbolsFile) args.insert(args.end(), {"--symbols-file", symbols});
        const CliResult extracted = run(args);
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(extracted.err, "");
        const std::string command = lastLine(extracted.out);
        // The printed text must be the command and nothing else, so that it can be copied or piped
        // as it stands.
        EXPECT_EQ(command + "\n", extracted.out) << "one line, the command";
        ASSERT_EQ(command.rfind("tessivane-cli generate ", 0), 0u) << command;
        // Where char is signed, the bytes of a UTF-8 character are negative; the test for c >= 0
        // keeps them from counting as control characters.
        for (const char c : command)
            EXPECT_FALSE((c >= 0 && c < 0x20) || c == 0x7F) << "no control character: " << command;

        // The copy has to be made before the command runs, since that writes the new font over the
        // old one.
        const std::string original = dir.file("original.fnt");
        std::filesystem::copy_file(font, original,
                                   std::filesystem::copy_options::overwrite_existing);
        // Runs the line through a real shell, so its quoting is tested too. The program name is
        // cut off and the path of the built binary, in single quotes, takes its place; the rest
        // begins with the space before "generate".
        const CliResult made = runProgram(
            dir, {"/bin/sh", "-c",
                  "'" TESSIVANE_CLI "'" + command.substr(std::string("tessivane-cli").size())});
        ASSERT_EQ(made.status, 0) << command << "\n" << made.err;
        EXPECT_EQ(made.out, "Operation complete. File created.\n");
        // Tests the first character: an empty expectation means that generate must have no
        // complaint about a strip that extract wrote.
        if (*c.generateSays) {
            EXPECT_NE(made.err.find(c.generateSays), std::string::npos) << made.err;
        } else {
            EXPECT_EQ(made.err, "") << "the strip is one generate takes without a warning";
        }

        const EngineFont before = load(original);
        const EngineFont after = load(font);
        const EngineDef& a = before.text().def;
        const EngineDef& b = after.text().def;
        // Compares the settings that decide how text is laid out and coloured. The type is left
        // out on purpose, as a fixed font comes back as a variable one.
        EXPECT_EQ(std::tie(a.sizeWidth, a.sizeHeight, a.spacingX, a.spacingY, a.colors, a.offsetX,
                           a.offsetY),
                  std::tie(b.sizeWidth, b.sizeHeight, b.spacingX, b.spacingY, b.colors, b.offsetX,
                           b.offsetY));
        ASSERT_EQ(after.text().map.size(), before.text().map.size());
        ASSERT_EQ(after.bankCount(), before.bankCount());
        std::string everything;
        std::vector<std::string> texts;
        for (const EngineMapLine& line : before.text().map) {
            texts.push_back(utf8(line.code));
            everything += texts.back();
        }
        // After each symbol alone comes one text with the symbols in a row, which brings in the
        // spacing and the place where each glyph ends and the next begins.
        texts.push_back(everything);
        for (const std::string& text : texts) {
            // Goes through the banks as well, because a palette entry out of place may show in one
            // bank and not in another.
            for (int bank = 0; bank < before.bankCount(); ++bank) {
                // A fixed font as the readers that honour the type draw it; the new font is
                // variable, its glyphs already where that grid put them.
                const RenderedText want = renderText(before, text, {bank, 1, true});
                const RenderedText got = renderText(after, text, {bank, 1, false});
                // Stops before the images are dereferenced; either renderer's error text then
                // tells why there is none.
                ASSERT_TRUE(want.image && got.image) << want.error << got.error;
                EXPECT_EQ(got.image->width, want.image->width) << text;
                EXPECT_EQ(got.image->height, want.image->height) << text;
                // Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure message,
                // which names the symbols and the bank instead.
                EXPECT_TRUE(got.image->rgba == want.image->rgba)
                    << "symbols \"" << text << "\" in bank " << bank;
            }
        }
    }
}

// extract OLD.fnt, then its generate line with --output NEW.def: the FNT v2 font draws every
// symbol as the FNT v1 font did, in every bank.
TEST_F(Extract, ThePrintedGenerateWithADefOutputTurnsAnFntV1FontIntoAnEqualFntV2Font) {
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        if (c.symbolsFile) continue;  // a zero-byte symbol, which no FNT v2 font holds
        const std::string font = dir.file("my fonts/it's $HOME.fnt");
        const std::string strip = dir.file("my fonts/strip \"1\".pcx");
        const std::string converted = dir.file("my fonts/new font.def");
        // Unlike in the test above, the command is changed to write elsewhere, so this file stays
        // the original and can be loaded for comparison later without a copy.
        writeBytes(font, c.font);
        const CliResult extracted = run({"extract", font, "--image", strip});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        std::string command = lastLine(extracted.out);
        // The code page names bytes of an FNT v1 font; an FNT v2 font takes the characters.
        if (const std::size_t at = command.find(" --codepage "); at != std::string::npos)
            command.erase(at, command.find(" --output ") - at);
        // Everything from the last " --output " on is replaced, which relies on extract printing
        // that option at the end of the line. The single quotes hold the space in the new name
        // together.
        command = command.substr(0, command.rfind(" --output ")) + " --output '" + converted + "'";
        const CliResult made = runProgram(
            dir, {"/bin/sh", "-c",
                  "'" TESSIVANE_CLI "'" + command.substr(std::string("tessivane-cli").size())});
        ASSERT_EQ(made.status, 0) << command << "\n" << made.err;

        const EngineFont before = load(font);
        const FontLoad after = fntV2Format().loadFile(converted);
        ASSERT_TRUE(after.fontV2) << after.error;
        // The count is compared first, since the loop below uses the old font's bank numbers to
        // draw with the new font.
        ASSERT_EQ(static_cast<int>(after.fontV2->banks().size()), before.bankCount());
        std::string everything;
        std::vector<std::string> texts;
        for (const EngineMapLine& line : before.text().map) {
            texts.push_back(utf8(line.code));
            everything += texts.back();
        }
        texts.push_back(everything);
        for (const std::string& text : texts) {
            for (int bank = 0; bank < before.bankCount(); ++bank) {
                const RenderedText want = renderText(before, text, {bank, 1, true});
                // The same text, bank and scale go to the FNT v2 renderer, so a difference in the
                // pixels comes from the font or from how the two formats are drawn, not from the
                // request.
                const RenderedText got = renderTextV2(*after.fontV2, text, {bank, 1, false});
                ASSERT_TRUE(want.image && got.image) << want.error << got.error;
                EXPECT_EQ(got.image->width, want.image->width) << text;
                EXPECT_EQ(got.image->height, want.image->height) << text;
                EXPECT_TRUE(got.image->rgba == want.image->rgba)
                    << "symbols \"" << text << "\" in bank " << bank;
            }
        }
    }
}

TEST_F(Extract, BadInputGivesOneLineAndWritesNothing) {
    const std::string font = dir.file("font.fnt");
    const FontBytes fontBytes = fontFile(picture(3, 1, {1, 2, 3}),
                                         "[Def]\nSize = 1,1\n[Map]\n"
                                         "A 0 1\nB 1 2\n");
    writeBytes(font, fontBytes);
    writeBytes(dir.file("wide.fnt"),
               fontFile(picture(3, 1, {1, 2, 3}), "[Def]\nSize = 1,1\n[Map]\n0x263A 0 1\n"));
    writeBytes(dir.file("nul.fnt"),
               fontFile(picture(3, 1, {1, 2, 3}), "[Def]\nSize = 1,1\n[Map]\n0x0 0 1\n"));
    writeText(dir.file("notes.txt"), "hello");
    // The link's name ends in .pcx and so passes the check of the extension, yet it leads to the
    // font. The command must compare the files and not their names, as it must for the path with
    // /./ in it.
    std::filesystem::create_symlink(font, dir.file("link.pcx"));
    const std::string strip = dir.file("strip.pcx");
    // As with convert, a command line that lacks something gives status 2, and trouble with the
    // files or the font's content gives 1. Several cases offer the font itself as an output, which
    // would destroy it if accepted.
    const std::vector<test::Refusal> cases = {
        {{"extract", font}, 2, "--output is missing"},
        {{"extract", "--image", strip}, 2, "FONT is missing"},
        {{"extract", dir.file("missing.fnt"), "--image", strip}, 1, "missing.fnt: no such file"},
        {{"extract", dir.file("notes.txt"), "--image", strip},
         1,
         "notes.txt: the engine cannot load this font: it is not an Elecbyte font"},
        {{"extract", dir.path(), "--image", strip}, 1, "not a regular file"},
        {{"extract", font, "--image", dir.file("strip.png")}, 1, "name it .pcx"},
        {{"extract", font, "--image", font}, 1, "is the font itself"},
        {{"extract", font, "--image", dir.path() + "/./font.fnt"}, 1, "is the font itself"},
        {{"extract", font, "--image", dir.file("link.pcx")}, 1, "is the font itself"},
        {{"extract", font, "--image", strip, "--symbols-file", font}, 1, "is the font itself"},
        {{"extract", font, "--image", strip, "--symbols-file", strip}, 1, "is the strip's file"},
        {{"extract", font, "--image", dir.file("new\nline.pcx")}, 1, "holds a line feed"},
        {{"extract", dir.file("wide.fnt"), "--image", strip},
         1,
         "wide.fnt: the symbol 0x263A on text line 4 is beyond one byte"},
        {{"extract", dir.file("nul.fnt"), "--image", strip},
         1,
         "the symbol 0x00 cannot be given on a command line; name a --symbols-file"},
        {{"extract", font, "--image", dir.file("no-such-folder/strip.pcx")},
         1,
         "strip.pcx: cannot be written: No such file or directory"},
    };
    test::expectRefusals(
        cases, [&](const Args& args) { return run(args); },
        [&] { EXPECT_FALSE(std::filesystem::exists(strip)); });
    // Compares the bytes, since a font that was opened for writing and then refused could still
    // exist but be empty.
    EXPECT_EQ(readBytes(font), fontBytes) << "the font is never touched";
    // A file moved into place over the link would have turned it into a regular file, even with
    // the font behind it unharmed.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pcx")));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    // The list is exact: the inputs made above and the folder from SetUp. A strip, a symbols file
    // or a temporary from any of the refused runs would be one name too many.
    EXPECT_EQ(left, (std::vector<std::string>{"font.fnt", "link.pcx", "my fonts", "notes.txt",
                                              "nul.fnt", "wide.fnt"}))
        << "no temporary file is left behind";
}

TEST_F(Extract, AnExistingStripIsReplacedWhole) {
    const std::string font = dir.file("font.fnt");
    writeBytes(font, fontFile(picture(3, 1, {1, 2, 3}), "[Def]\nSize = 1,1\n[Map]\nA 0 3\n"));
    const std::string strip = dir.file("strip.pcx");
    // The old file is much longer than the new strip, whose header, few pixels and palette take
    // less than 1000 bytes. Were it overwritten in place without being shortened, the leftover
    // text would stand at the end, where a reader looks for the palette.
    writeText(strip, std::string(5000, 'x'));
    const CliResult r = run({"extract", font, "--image", strip});
    ASSERT_EQ(r.status, 0) << r.err;
    const CliResult scanned = run({"scan", strip, "--symbols", "A", "--split-color", "#FF00FF"});
    // The one glyph is found from column 0 with its 3 columns, so the strip reads back as a whole
    // picture and has no split column in front of the first glyph.
    EXPECT_EQ(scanned.out, "A 0 3\n") << scanned.err;
}

}  // namespace
}  // namespace tessivane::test
