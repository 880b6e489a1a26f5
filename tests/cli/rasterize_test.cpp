// rasterize and the generate command it prints: the font it makes reads with no finding and draws
// text as FreeType draws the face.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/utf8.h"
#include "cli_support.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "fontgen/rasterizer.h"
#include "tests/support/face_drawing.h"

namespace tessivane::test {
namespace {

using Args = std::vector<std::string>;

// Gives the last line of a command's output, which for rasterize is the generate command. The
// final newline is dropped and the text after the newline before it is returned: "symbols:
// ab\nCMD\n" gives "CMD". With a single line rfind finds nothing, and npos + 1 wraps to 0, so the
// whole line is returned. Output that is empty or lacks its line end comes back inside a marker
// text, which cannot pass for a command and shows up in the failure message.
std::string lastLine(std::string out) {
    if (out.empty() || out.back() != '\n') return "<no line end: " + out + ">";
    out.pop_back();
    return out.substr(out.rfind('\n') + 1);
}

// Encodes code points as UTF-8. The tests keep their text as code points because drawnByFreeType
// looks glyphs up one by one, while the command line and the renderers take bytes.
std::string utf8Of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) appendUtf8(out, c);
    return out;
}

// Gives each test a temporary directory of its own, so the fixed file names used below cannot
// collide between tests.
class Rasterize : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps googletest from running the test's body, so no test works
    // with a directory that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    CliResult run(const Args& args) { return runCliBinary(dir, args); }
    // The printed command, run as a shell runs it.
    CliResult runPrinted(const std::string& command) {
        // The command is printed with the bare program name, so its first 13 characters,
        // "tessivane-cli", are cut off and the quoted path of the binary under test is put in
        // their place. The rest goes to the shell untouched, which makes the shell undo the
        // quoting rasterize printed. A command shorter than the name makes substr throw, so pass
        // it what lastLine took from a successful run.
        return runProgram(
            dir, {"/bin/sh", "-c",
                  "'" TESSIVANE_CLI "'" + command.substr(std::string("tessivane-cli").size())});
    }
    TempDir dir;
};

// How a font shows FreeType's coverage: as a gray level, as white where it is half or more (a
// color strip converted to a palette), or as white with the coverage as alpha (FNT v2).
enum class Shown { gray, halfOrMore, alpha };

// "Hello, World!" as FreeType draws it: each glyph at the pen, the pen moved on by the glyph's
// cell (its advance, or the wider span a glyph reaching past it takes, which rasterize says), a
// space by its advance; RGBA, transparent where nothing is drawn.
RgbaPixels drawnByFreeType(const FreeTypeFace& face, std::u32string_view text, bool mono,
                           int height, int baseline, Shown shown) {
    // Coverage runs from 0 to 255, and half of it is taken as 128: a pixel of 127 stays
    // transparent, one of 128 becomes full white.
    const bool halfCoverage = shown == Shown::halfOrMore;
    // The first pass fetches the glyphs and adds up the width, because the picture must have its
    // size before anything is drawn; the second pass draws the glyphs kept here.
    std::vector<DrawnGlyph> glyphs;
    int width = 0;
    for (const char32_t c : text) {
        glyphs.push_back(face.glyph(c, mono));
        // The pen in the second pass has to move by these same amounts. If the two rules differ,
        // the last glyphs land outside the width computed here.
        width += c == U' ' ? glyphs.back().advance : cellWidth(glyphs.back());
    }
    RgbaPixels out;
    out.width = width;
    out.height = height;
    // All four bytes of an undrawn pixel are 0, not just its alpha. The tests compare whole RGBA
    // buffers, so the renderer's transparent pixels must have black colour bytes too.
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    int pen = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const DrawnGlyph& g = glyphs[i];
        if (text[i] == U' ') {
            pen += g.advance;
            continue;
        }
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int v = g.at(x, y);
                if (v == 0 || (halfCoverage && v < 128)) continue;
                // The glyph is shifted so that its cell, not its origin, starts at the pen: with
                // the pen at 10 and both cellLeft and left at -1, column 0 lands at 10 + 1 - 1 =
                // 10. Vertically, top counts rows up from the baseline: baseline 12 and top 9 put
                // row 0 at 3. Nothing is clipped, so height and baseline must leave room for all
                // rows of the glyphs drawn.
                const int px = pen - cellLeft(g) + g.left + x;
                const int py = baseline - g.top + y;
                std::uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(py) * width + px) * 4;
                // A coverage of 200 becomes (200, 200, 200, 255) as gray, (255, 255, 255, 255) as
                // halfOrMore and (255, 255, 255, 200) as alpha.
                const std::uint8_t level = halfCoverage ? 255 : static_cast<std::uint8_t>(v);
                p[0] = p[1] = p[2] = shown == Shown::alpha ? 255 : level;
                p[3] = shown == Shown::alpha ? level : 255;
            }
        pen += cellWidth(g);
    }
    return out;
}

// Goes the whole way for three sizes in three modes: rasterize draws the strip, its printed
// command makes the font, and the project's own renderer draws a text with it. That picture is
// then held against one composed directly from FreeType's glyphs, so an error in any of these
// steps shows as differing bytes.
TEST_F(Rasterize, ThePrintedGenerateMakesAFontThatDrawsTextAsFreeTypeDrawsTheFace) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    const std::u32string hello = U"Hello, World!";
    for (const int size : {8, 12, 24}) {
        const FreeTypeFace reference(kDejaVuSans, size);
        ASSERT_TRUE(reference.ok());
        for (const std::string mode : {"mono", "gray", "color"}) {
            SCOPED_TRACE(std::to_string(size) + " pixels, " + mode);
            // The apostrophe, double quotes and spaces here, and the $x in the font's name, are
            // there for the quoting of the printed command. Left unquoted, $x would be expanded by
            // the shell and the font would be written under another name than the one read below.
            const std::string strip =
                dir.file("it's a \"strip\" " + mode + (mode == "color" ? ".png" : ".pcx"));
            const std::string font = dir.file("font $x " + mode + ".fnt");
            const CliResult drawn =
                run({"rasterize", kDejaVuSans, "--pixel-size", std::to_string(size), "--symbols",
                     utf8Of(printableAscii()), "--output", strip, "--mode", mode, "--font-output",
                     font});
            ASSERT_EQ(drawn.status, 0) << drawn.err;
            const std::string command = lastLine(drawn.out);
            // Checked before the command is run, because runPrinted cuts the program's name off
            // without looking at it.
            ASSERT_EQ(command.rfind("tessivane-cli generate ", 0), 0u) << command;
            const CliResult made = runPrinted(command);
            ASSERT_EQ(made.status, 0) << command << "\n" << made.err;

            const CliResult inspected = run({"inspect", font});
            EXPECT_EQ(inspected.status, 0) << inspected.err;
            // The newlines on both sides make this match a line of its own, not the words inside a
            // longer message.
            EXPECT_NE(inspected.out.find("\nno findings\n"), std::string::npos) << inspected.out;

            const auto bytes = readBytes(font);
            EngineFontLoad loaded = loadEngineFont(bytes);
            ASSERT_TRUE(loaded.font) << loaded.error;
            const EngineDef& def = loaded.font->text().def;
            // A space is spaced by the font's Size width, so that must be the face's own advance
            // for it. It is asked for in the strip's mode, since hinting for mono may give another
            // advance than hinting for gray.
            EXPECT_EQ(def.sizeWidth, reference.glyph(U' ', mode == "mono").advance);
            // With the height made of ascent and descent, the baseline lies ascent rows from the
            // top, which is the baseline given to drawnByFreeType below.
            EXPECT_EQ(def.sizeHeight, reference.ascent() + reference.descent());
            EXPECT_EQ(def.spacingX, 0);
            const RenderedText text = renderText(*loaded.font, utf8Of(hello));
            ASSERT_TRUE(text.image) << text.error;
            // The color strip reaches FNT v1 through generate's conversion, which keeps the
            // pixels of half coverage or more.
            const RgbaPixels want = drawnByFreeType(
                reference, hello, mode == "mono", def.sizeHeight, reference.ascent(),
                mode == "color" ? Shown::halfOrMore : Shown::gray);
            // These must be fatal: the loop below indexes the rendered picture by the size of the
            // expected one.
            ASSERT_EQ(text.image->width, want.width);
            ASSERT_EQ(text.image->height, want.height);
            // Differences are counted and reported once; an expectation inside the loop could
            // print a failure for each of thousands of bytes.
            int wrong = 0;
            for (std::size_t i = 0; i < want.rgba.size(); ++i) {
                // The gray ramp has 254 levels for 256 coverages.
                if (std::abs(text.image->rgba[i] - want.rgba[i]) > (mode == "gray" ? 1 : 0))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "bytes unlike FreeType's drawing";
        }
    }
}

// The same options go to rasterize followed by its printed command, and to generate --font, and
// the two fonts must agree byte for byte. This pins the one-step path to the two-step path, whose
// drawing is checked against FreeType by the test above.
TEST_F(Rasterize, GenerateWithAFontMakesInOneStepTheFontOfTheTwoSteps) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    for (const std::string mode : {"mono", "gray"}) {
        SCOPED_TRACE(mode);
        const Args common{"--pixel-size", "12", "--symbols", utf8Of(printableAscii()),
                          "--mode",       mode, "--colors",  "64"};
        Args rasterize{"rasterize", kDejaVuSans, "-o", dir.file("two.pcx")};
        rasterize.insert(rasterize.end(), common.begin(), common.end());
        const CliResult drawn = run(rasterize);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        // No --font-output was given, so the command names the font after the strip: two.pcx gives
        // two.fnt, the file read below.
        ASSERT_EQ(runPrinted(lastLine(drawn.out)).status, 0);
        Args generate{"generate", "--font", kDejaVuSans, "-o", dir.file("one.fnt")};
        generate.insert(generate.end(), common.begin(), common.end());
        const CliResult made = run(generate);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, "Operation complete. File created.\n");
        EXPECT_EQ(readBytes(dir.file("one.fnt")), readBytes(dir.file("two.fnt")));
    }
    struct Case {
        Args args;
        std::string err;
    };
    // These arguments are appended to a generate --font command that is otherwise complete, so
    // each case has one thing wrong. All are errors of usage, with status 2, and must be found
    // before bad.fnt is created.
    const Case cases[] = {
        {{"--symbols", "a"}, "--pixel-size is missing"},
        {{"--symbols", "a", "--pixel-size", "12", "--image", "a.pcx"},
         "--image and --font cannot be given together"},
        {{"--symbols", "a", "--pixel-size", "12", "--mode", "colour"},
         "--mode \"colour\" is not mono, gray or color"},
        {{"--symbols", "a", "--pixel-size", "12", "--mode", "color"},
         "--mode color needs an FNT v2 font (NAME.def), not " + dir.file("bad.fnt") +
             ": FNT v1 has one 8-bit palette"},
        {{"--symbols", "a", "--pixel-size", "12", "--outline", "65"},
         "--outline \"65\" is not K[,#RRGGBB] with K from 0 to 64"},
    };
    for (const Case& c : cases) {
        Args args{"generate", "--font", kDejaVuSans, "-o", dir.file("bad.fnt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = run(args);
        EXPECT_EQ(r.status, 2) << r.err;
        // rfind with position 0 can match at the start alone, so this tests a prefix: the message
        // must begin with the expected text and may go on after it.
        EXPECT_EQ(r.err.rfind("tessivane-cli generate: " + c.err, 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("bad.fnt")));
    }
    // The font is never written over the face it is drawn from.
    const std::string copy = dir.file("face.fnt");
    // Works on a copy, so that a failure of this test cannot damage the installed face. The copy
    // is named .fnt to be acceptable as the output, which leaves its being the face as the reason
    // for the refusal.
    std::filesystem::copy_file(kDejaVuSans, copy);
    const CliResult over =
        run({"generate", "--font", copy, "--pixel-size", "12", "--symbols", "a", "-o", copy});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(readBytes(copy), readBytes(kDejaVuSans));
}

// The number of bytes of `got` further than `tolerance` from `want`, the sizes first.
int bytesUnlike(const RenderedText& got, const RgbaPixels& want, int tolerance) {
    // The negative results cannot be mistaken for a count. A caller expecting 0 fails on them too,
    // and the number printed tells a missing picture (-1) from one of another size (-2).
    if (!got.image) return -1;
    // Besides being a check, this keeps the loop below within the rendered picture, as it runs
    // over the expected one's length.
    if (got.image->width != want.width || got.image->height != want.height) return -2;
    int wrong = 0;
    for (std::size_t i = 0; i < want.rgba.size(); ++i)
        if (std::abs(got.image->rgba[i] - want.rgba[i]) > tolerance) ++wrong;
    return wrong;
}

// A color strip makes FNT v2 (NAME.def beside NAME.sff) by default, keeping its alpha; a palette
// strip does when its font is named .def.
TEST_F(Rasterize, AColorStripMakesAnFntV2FontThatDrawsTheCoverageAsAlpha) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    const std::u32string hello = U"Hello, World!";
    struct Case {
        std::string mode;
        std::string fontOutput;  // empty: rasterize's default
        std::string font;        // the font the printed command writes
        Shown shown;
    };
    for (const int size : {8, 12, 24}) {
        const FreeTypeFace reference(kDejaVuSans, size);
        ASSERT_TRUE(reference.ok());
        const std::string n = std::to_string(size);
        // The color case leaves the font's name to rasterize, which turns "color 8.png" into
        // "color 8.def". The gray case has to ask for FNT v2 by naming a .def, and its $ again
        // goes through the shell.
        const Case cases[] = {
            {"color", "", dir.file("color " + n + ".def"), Shown::alpha},
            {"gray", dir.file("gray $" + n + ".def"), dir.file("gray $" + n + ".def"), Shown::gray},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(n + " pixels, " + c.mode);
            Args args{
                "rasterize",    kDejaVuSans,
                "--pixel-size", n,
                "--symbols",    utf8Of(printableAscii()),
                "--output",     dir.file(c.mode + " " + n + (c.mode == "color" ? ".png" : ".pcx")),
                "--mode",       c.mode};
            if (!c.fontOutput.empty()) args.insert(args.end(), {"--font-output", c.fontOutput});
            const CliResult drawn = run(args);
            ASSERT_EQ(drawn.status, 0) << drawn.err;
            const std::string command = lastLine(drawn.out);
            // The strip must go into the font as it is. A conversion to a palette would lose the
            // partial alpha that the comparison below looks for.
            EXPECT_EQ(command.find("--convert"), std::string::npos) << command;
            const CliResult made = runPrinted(command);
            ASSERT_EQ(made.status, 0) << command << "\n" << made.err;
            EXPECT_EQ(made.err, "") << command;

            const CliResult inspected = run({"inspect", c.font});
            EXPECT_EQ(inspected.status, 0) << inspected.err;
            EXPECT_NE(inspected.out.find("\nno findings\n"), std::string::npos) << inspected.out;

            const FontLoad loaded = fntV2Format().loadFile(c.font);
            ASSERT_TRUE(loaded.fontV2) << loaded.error;
            const RenderedText text = renderTextV2(*loaded.fontV2, utf8Of(hello));
            ASSERT_TRUE(text.image) << text.error;
            const RgbaPixels want =
                drawnByFreeType(reference, hello, false, reference.ascent() + reference.descent(),
                                reference.ascent(), c.shown);
            // Color is compared exactly, because the alpha is carried over unchanged. Gray is
            // allowed a difference of 1, as its coverage has passed through the palette's ramp.
            EXPECT_EQ(bytesUnlike(text, want, c.mode == "gray" ? 1 : 0), 0)
                << "bytes unlike FreeType's drawing";
        }
    }
}

// generate --font makes the same FNT v2 font in one step, in color with an outline and a shadow
// too; FNT v1 cannot carry color.
TEST_F(Rasterize, GenerateWithAFontMakesTheFntV2FontOfTheTwoSteps) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    // The repeated l and o matter: both ways must treat duplicate symbols alike for the files to
    // be equal.
    const Args common{"--pixel-size", "16",        "--symbols", "Hello, World!",
                      "--mode",       "color",     "--color",   "#FFC040",
                      "--outline",    "1,#200000", "--shadow",  "2,2,#102030"};
    Args rasterize{"rasterize", kDejaVuSans, "-o", dir.file("font.png")};
    rasterize.insert(rasterize.end(), common.begin(), common.end());
    const CliResult drawn = run(rasterize);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::string command = lastLine(drawn.out);
    EXPECT_NE(command.find(" --output " + dir.file("font.def")), std::string::npos) << command;
    ASSERT_EQ(runPrinted(command).status, 0) << command;

    // A separate directory lets both fonts be called font.def. A .def names its sprite file, so
    // fonts of different names would differ in their text even when their glyphs are the same.
    std::filesystem::create_directory(dir.file("one"));
    Args generate{"generate", "--font", kDejaVuSans, "-o", dir.file("one/font.def")};
    generate.insert(generate.end(), common.begin(), common.end());
    const CliResult made = run(generate);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "Operation complete. File created.\n");
    EXPECT_EQ(readBytes(dir.file("one/font.def")), readBytes(dir.file("font.def")));
    EXPECT_EQ(readBytes(dir.file("one/font.sff")), readBytes(dir.file("font.sff")));
    const FontLoad loaded = fntV2Format().loadFile(dir.file("one/font.def"));
    ASSERT_TRUE(loaded.fontV2) << loaded.error;
    // The outline and the shadow are drawn under the glyphs, true colour.
    const RenderedText text = renderTextV2(*loaded.fontV2, "H");
    ASSERT_TRUE(text.image) << text.error;
    bool glyph = false, outline = false, shadow = false;
    for (std::size_t i = 0; i + 3 < text.image->rgba.size(); i += 4) {
        const std::uint8_t* p = text.image->rgba.data() + i;
        // Pixels that are not fully opaque are passed over, and the exact colours are then looked
        // for among the rest. Blended edges match none of the three colours and do no harm, since
        // one matching pixel of each is enough.
        if (p[3] != 255) continue;
        glyph |= p[0] == 0xFF && p[1] == 0xC0 && p[2] == 0x40;
        outline |= p[0] == 0x20 && p[1] == 0 && p[2] == 0;
        shadow |= p[0] == 0x10 && p[1] == 0x20 && p[2] == 0x30;
    }
    // The three flags are printed side by side, so a failure showing 101 means that no outline was
    // found.
    EXPECT_TRUE(glyph && outline && shadow) << glyph << outline << shadow;
}

// No --mode is given, so this also covers the default, mono, and the reference is drawn as mono to
// match. Glyphs are rendered one at a time so that a failure names the symbol it belongs to.
TEST_F(Rasterize, APixelFontsStripMakesAFontWithEveryPixelOfItsGlyphs) {
    if (auto why = missingFace(kPixelFont, "xfonts-base")) GTEST_SKIP() << *why;
    const std::string strip = dir.file("pixel.pcx");
    const CliResult drawn =
        run({"rasterize", kPixelFont, "--pixel-size", std::to_string(kPixelFontSize), "--symbols",
             utf8Of(printableAscii()), "--output", strip});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    ASSERT_EQ(runPrinted(lastLine(drawn.out)).status, 0);
    const auto bytes = readBytes(dir.file("pixel.fnt"));
    EngineFontLoad loaded = loadEngineFont(bytes);
    ASSERT_TRUE(loaded.font) << loaded.error;
    const FreeTypeFace reference(kPixelFont, kPixelFontSize);
    for (const char32_t c : printableAscii()) {
        // A space has no pixels to compare.
        if (c == U' ') continue;
        const RenderedText text = renderText(*loaded.font, utf8Of(std::u32string(1, c)));
        ASSERT_TRUE(text.image) << text.error;
        // The expected picture takes its height from the rendered one. Equal buffers therefore
        // mean equal widths as well, and the single comparison below covers both size and pixels.
        const RgbaPixels want =
            drawnByFreeType(reference, std::u32string(1, c), true, text.image->height,
                            reference.ascent(), Shown::gray);
        EXPECT_EQ(text.image->rgba, want.rgba) << symbolName(c);
    }
}

TEST_F(Rasterize, MissingSymbolsAreNamedAndNothingIsWrittenUnlessTheyAreSkipped) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    const std::string strip = dir.file("strip.pcx");
    // The bytes EE 80 80 are U+E000, a private-use code point that the face has no glyph for. The
    // literal is split before the b because b is a hexadecimal digit and would otherwise be read
    // as part of the escape \x80.
    const Args args{"rasterize",
                    kDejaVuSans,
                    "--pixel-size",
                    "12",
                    "--symbols",
                    "a\xEE\x80\x80"
                    "b",
                    "--output",
                    strip};
    const CliResult failed = run(args);
    EXPECT_EQ(failed.status, 1);
    // Compared in full, so the message must be the only one. It gives the code point as well as
    // the character, which may be invisible on a terminal.
    EXPECT_EQ(failed.err, "tessivane-cli rasterize: " + kDejaVuSans +
                              ": the face has no glyph for U+E000 '\xEE\x80\x80'\n");
    EXPECT_EQ(failed.out, "");
    EXPECT_FALSE(std::filesystem::exists(strip));

    Args skip = args;
    skip.insert(skip.end(), {"--missing", "skip"});
    const CliResult kept = run(skip);
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("left out, for want of a glyph: U+E000"), std::string::npos);
    // The symbols reported, and those in the printed command, must be the ones left after
    // skipping. With U+E000 still among them, generate would look for three glyphs in a strip of
    // two.
    EXPECT_EQ(kept.out.rfind("symbols: ab\n", 0), 0u) << kept.out;
    EXPECT_NE(lastLine(kept.out).find(" --symbols ab "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(strip));
}

TEST_F(Rasterize, BadUsageAndFacesThatCannotBeOpenedAreSaidAndWriteNothing) {
    // Without the installed face, a made-up name serves. The usage cases expect the same answer
    // either way, and the last case, which has status 1 and no text of its own, is also met by a
    // file that cannot be opened.
    const std::string face = missingFace(kDejaVuSans, "") ? "face.ttf" : kDejaVuSans;
    writeText(dir.file("junk.ttf"), std::string(4096, 'x'));
    struct Case {
        Args args;
        int status;
        std::string err;  // the start of the message, after "tessivane-cli rasterize: "
    };
    const std::string out = dir.file("out.pcx");
    // Status 2 stands for wrong usage, 1 for a face or symbols that cannot be used. In the last
    // case the first two symbols, U+20AC and U+2020, do have bytes in windows-1252 (0x80 and
    // 0x86), so it is the third that brings the refusal.
    const Case cases[] = {
        {{face, "--pixel-size", "0", "--symbols", "a", "--output", out},
         2,
         "--pixel-size \"0\" is not a number of pixels, 1 to 1024"},
        {{face, "--pixel-size", "12", "--output", out},
         2,
         "--symbols or --symbols-file is missing"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", out, "--mode", "grey"},
         2,
         "--mode \"grey\" is not mono, gray or color"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", dir.file("out.png")},
         2,
         dir.file("out.png") + ": a mono strip is written as PCX; name it .pcx"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", out, "--mode", "color"},
         2,
         out + ": a color strip carries alpha; name it .png"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", out, "--outline", "2,#12"},
         2,
         "--outline \"2,#12\" is not K[,#RRGGBB]"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", out, "--shadow", "3"},
         2,
         "--shadow \"3\" is not DX,DY[,#RRGGBB]"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", out, "--missing", "yes"},
         2,
         "--missing \"yes\" is not skip or error"},
        {{face, "--pixel-size", "12", "--symbols", "a", "--output", out, "--font-output",
          dir.file("f.def"), "--codepage", "windows-1250"},
         2,
         "--codepage does not apply to an FNT v2 font (" + dir.file("f.def") + ")"},
        {{dir.file("junk.ttf"), "--pixel-size", "12", "--symbols", "a", "--output", out},
         1,
         dir.file("junk.ttf") + ": unknown file format"},
        {{dir.file("none.otf"), "--pixel-size", "12", "--symbols", "a", "--output", out},
         1,
         dir.file("none.otf") + ": no such file"},
        {{"No Such Family Of Faces", "--pixel-size", "12", "--symbols", "a", "--output", out},
         1,
         "no face of the family \"No Such Family Of Faces\" is installed"},
        {{face, "--pixel-size", "12", "--symbols", "\xE2\x82\xAC\xE2\x80\xA0\xE2\x86\x90",
          "--output", out},
         1,
         ""},  // U+2190 fits no byte of windows-1252; the message is the code page's
    };
    for (const Case& c : cases) {
        Args args{"rasterize"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = run(args);
        EXPECT_EQ(r.status, c.status) << c.err << "\n" << r.err;
        // An empty err reduces this to a check that the message starts with the program's and the
        // command's names.
        EXPECT_EQ(r.err.rfind("tessivane-cli rasterize: " + c.err, 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.err;
    }

    // A strip named like the face it is drawn from never replaces it.
    if (missingFace(kDejaVuSans, "")) return;
    // From here on a real face is needed. The copy ends in .pcx because a mono strip must, so the
    // name itself gives no cause for refusal; FreeType recognises a face by its content, whatever
    // the file is called.
    const std::string copy = dir.file("face.pcx");
    std::filesystem::copy_file(kDejaVuSans, copy);
    const CliResult same =
        run({"rasterize", copy, "--pixel-size", "12", "--symbols", "a", "--output", copy});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "tessivane-cli rasterize: " + copy +
                            " is the face itself; name another file for the strip\n");
    EXPECT_EQ(readBytes(copy), readBytes(kDejaVuSans));
    const CliResult font = run({"rasterize", copy, "--pixel-size", "12", "--symbols", "a",
                                "--output", dir.file("s.pcx"), "--font-output", copy});
    EXPECT_EQ(font.status, 1);
    EXPECT_EQ(font.err, "tessivane-cli rasterize: " + copy +
                            " is the face itself; name another file for the font\n");
    // The strip's own name was free, yet it must not exist: the font's name has to be checked
    // before the strip is written, or a refused run would leave half its output behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.pcx")));
    // Nor over it as the sprite file beside an FNT v2 font.
    const std::string sff = dir.file("face.sff");
    std::filesystem::copy_file(kDejaVuSans, sff);
    // Here the conflict is indirect. The font is named face.def, but an FNT v2 font also writes
    // face.sff beside it, and that is the file the face is read from.
    const CliResult beside =
        run({"rasterize", sff, "--pixel-size", "12", "--symbols", "a", "--output",
             dir.file("s.pcx"), "--font-output", dir.file("face.def")});
    EXPECT_EQ(beside.status, 1);
    EXPECT_EQ(beside.err, "tessivane-cli rasterize: " + sff +
                              " is the face itself; name another file for the font\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.pcx")));
}

// The printed command has to give generate the symbols of the strip's glyphs in their order. It
// may name the symbols file only if reading that file yields the same list.
TEST_F(Rasterize, ASymbolsFileIsNamedInTheCommandOnlyWhenItHoldsTheSymbolsDrawn) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    struct Case {
        const char* text;
        bool named;  // the command reads the file, rather than giving the symbols
    };
    // In the first file only the first line counts, and "ab" is what is drawn, so the file can be
    // named. In the second, "aab" is drawn as "ab" with the repeat dropped; the file no longer
    // matches the strip, and the command gives the symbols instead.
    for (const Case c : {Case{"ab\nignored", true}, Case{"aab", false}}) {
        const std::string symbols = dir.file("symbols.txt");
        writeText(symbols, c.text);
        const CliResult r = run({"rasterize", kDejaVuSans, "--pixel-size", "12", "--symbols-file",
                                 symbols, "--output", dir.file("s.pcx")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string command = lastLine(r.out);
        EXPECT_EQ(command.find("--symbols-file") != std::string::npos, c.named) << command;
        // Together with the check above, this requires exactly one of the two forms: naming both
        // sources, or neither, fails.
        EXPECT_EQ(command.find(" --symbols ab ") != std::string::npos, !c.named) << command;
        ASSERT_EQ(runPrinted(command).status, 0) << command;
        const EngineFontLoad font = loadEngineFont(readBytes(dir.file("s.fnt")));
        ASSERT_TRUE(font.font) << font.error;
        // Both commands must end in a font of two symbols, a and b. A third entry would mean that
        // the line after the first was read as symbols.
        EXPECT_EQ(font.font->text().map.size(), 2u) << c.text;
    }
}

}  // namespace
}  // namespace tessivane::test
