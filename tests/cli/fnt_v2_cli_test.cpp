// FNT v2 through the commands: generate writes NAME.def beside NAME.sff, and inspect, render and
// extract read them back as the engine does.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "cli_support.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "image/image_writer.h"
#include "image/png_codec.h"

namespace tessivane::test {
namespace {

using Args = std::vector<std::string>;
using Json = nlohmann::json;

std::string utf8(char32_t code) {
    std::string out;
    appendUtf8(out, code);
    return out;
}

// Text that does not end in a newline comes back as a marker holding all of it, so a cut-off
// output shows up in the failure message.
std::string lastLine(std::string out) {
    if (out.empty() || out.back() != '\n') return "<no line end: " + out + ">";
    out.pop_back();
    // For output of a single line rfind gives npos, and npos + 1 wraps to 0, so the whole line is
    // returned.
    return out.substr(out.rfind('\n') + 1);
}

// Glyph g of a strip: `widths[g]` columns starting at column `at[g]`, a separator before each.
struct Layout {
    std::vector<int> at;
    std::vector<int> widths;
    int width = 0;
};

// Column 0 is a separator, so x starts at 1, and each glyph moves it on by its width plus one
// separator. For kWidths the glyphs start at 1, 5, 8, 13, 15 and 21 and the strip is 25 wide: 18
// glyph columns and 7 separators, the last of them at column 24.
Layout layoutOf(const std::vector<int>& widths) {
    Layout l;
    l.widths = widths;
    int x = 1;
    for (const int w : widths) {
        l.at.push_back(x);
        x += w + 1;
    }
    l.width = x;
    return l;
}

constexpr int kHeight = 5;
const std::vector<int> kWidths{3, 2, 4, 1, 5, 3};
const std::u32string kSymbols = U"A\u00C9\u00D1\u0416\u3042\u7FFF";

// An 8-bit strip whose glyphs use entries 0 (transparent), 3 and 224 to 255, the ones palette
// banks recolour; entry 1 is the magenta of the separators.
RasterImage unicodeStrip() {
    const Layout l = layoutOf(kWidths);
    RasterImage strip = *RasterImage::create(l.width, kHeight, PixelFormat::indexed8);
    // Blue wraps at 256: entry 224 gets 1568 % 256 = 32. Red equals the index, so no two entries
    // share a colour and a wrong index shows in the drawn pixels.
    for (int i = 0; i < 256; ++i)
        strip.palette()[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>(i * 7)};
    // Set after the loop, which would otherwise overwrite it. No other entry comes out as this
    // magenta: entry 255 has the same red and green, but a blue of 249.
    strip.palette()[1] = {255, 0, 255};
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = strip.row(y);
        // The whole row starts as separator and the glyph columns are then written over it, which
        // leaves index 1 just between and around the glyphs.
        for (int x = 0; x < l.width; ++x) row[x] = 1;
        for (std::size_t g = 0; g < kWidths.size(); ++g)
            for (int c = 0; c < kWidths[g]; ++c) {
                // v runs from 0 to 8: 0 gives the transparent entry, 1 gives entry 3, and 2 to 8
                // give entries 230 to 248 in steps of three. Glyph 1 has v = 5 at its top left, so
                // entry 239. Index 1 never comes out, so no glyph column can pass for a separator.
                const int v = (static_cast<int>(g) * 5 + c * 3 + y) % 9;
                row[l.at[g] + c] = v == 0 ? 0 : v == 1 ? 3 : static_cast<std::uint8_t>(224 + v * 3);
            }
    }
    return strip;
}

// What glyph g of `strip` looks like drawn alone in bank 0: its columns through the palette,
// index 0 transparent.
std::vector<std::uint8_t> glyphPixels(const RasterImage& strip, const Layout& l, std::size_t g) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < strip.height(); ++y)
        for (int c = 0; c < l.widths[g]; ++c) {
            const std::uint8_t i = strip.row(y)[l.at[g] + c];
            const Rgb rgb = strip.palette()[i];
            // The index decides, not the colour: palette entry 0 is an opaque green here, yet it
            // must come out as four zero bytes, the form the rendered text is compared in.
            if (i == 0) {
                out.insert(out.end(), {0, 0, 0, 0});
            } else {
                out.insert(out.end(), {rgb.red, rgb.green, rgb.blue, 255});
            }
        }
    return out;
}

// gtest builds a new fixture for each test, so each one works in its own folder and file names may
// repeat between tests.
class FntV2Commands : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    CliResult run(const Args& args) { return runCliBinary(dir, args); }
    // The printed command run by the shell, with its --output replaced by `output`.
    CliResult runPrinted(std::string command, const std::string& output) {
        // Everything from the last --output on is dropped, so the printed command must keep that
        // option at its end; an option after it would be lost without notice.
        command = command.substr(0, command.rfind(" --output ")) + " --output '" + output + "'";
        // The shell has to read the command, because its quoting is part of what is tested. The
        // program name at its start is cut off and the path of the built binary put in its place.
        return runProgram(
            dir, {"/bin/sh", "-c",
                  "'" TESSIVANE_CLI "'" + command.substr(std::string("tessivane-cli").size())});
    }
    EngineFontV2 loadV2(const std::string& path) {
        FontLoad load = fntV2Format().loadFile(path);
        EXPECT_TRUE(load.fontV2) << load.error;
        return std::move(*load.fontV2);
    }
    TempDir dir;
};

// The strip is the reference for bank 0. For the other banks a v1 font made with the same options
// is the reference, and the font made again from the extracted strip is in turn compared with the
// first v2 font.
TEST_F(FntV2Commands, AUnicodeStripGoesThroughGenerateInspectRenderAndExtract) {
    const RasterImage strip = unicodeStrip();
    const Layout l = layoutOf(kWidths);
    const std::string image = dir.file("strip.pcx");
    writePcxFile(strip, image);
    std::string symbols;
    for (const char32_t c : kSymbols) symbols += utf8(c);
    // The list ends with --symbols, so the first argument appended to a copy has to be the
    // symbols. Pixel 0,0 lies in the first separator column, which makes the split colour the
    // magenta of entry 1.
    const Args common{"--image",  image,       "--split-color", "pixel:0,0", "--size",
                      "4,5",      "--spacing", "1,0",           "--colors",  "32",
                      "--offset", "2,1",       "--symbols"};
    Args v2 = common;
    v2.insert(v2.end(), {symbols, "--output", dir.file("uni.def")});
    v2.insert(v2.begin(), "generate");
    const CliResult made = run(v2);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(test::readText(dir.file("uni.def")).find("File = uni.sff\r\n") != std::string::npos,
              true);
    ASSERT_TRUE(std::filesystem::exists(dir.file("uni.sff")));
    // The same strip as FNT v1, for the symbols windows-1252 holds.
    Args v1 = common;
    // These are the first three of the six symbols, in the same order, so glyph g is the same
    // picture in both fonts for g below 3. The three glyphs left without a symbol must not make
    // the command fail.
    v1.insert(v1.end(), {"A\u00C9\u00D1", "--output", dir.file("latin.fnt")});
    v1.insert(v1.begin(), "generate");
    ASSERT_EQ(run(v1).status, 0);

    const CliResult inspected = run({"inspect", dir.file("uni.def"), "--json"});
    ASSERT_EQ(inspected.status, 0) << inspected.err << inspected.out;
    const Json report = Json::parse(inspected.out);
    EXPECT_EQ(report["format"], "v2");
    EXPECT_EQ(report["sff"]["version"], "2.01");
    EXPECT_EQ(report["sff"]["sprites"], kSymbols.size());
    EXPECT_EQ(report["def"]["size"], Json::array({4, 5}));
    EXPECT_EQ(report["def"]["colors"], 32);
    EXPECT_TRUE(report["loads"].get<bool>());
    EXPECT_TRUE(report["readable"].get<bool>());
    ASSERT_EQ(report["map"].size(), kSymbols.size());
    // kSymbols is in rising code order, so entry g belongs to glyph g whether the map follows the
    // strip or the codes. Each glyph is a sprite of its own, hence x is 0 for all of them.
    for (std::size_t g = 0; g < kSymbols.size(); ++g) {
        const Json& m = report["map"][g];
        EXPECT_EQ(m["code"], static_cast<int>(kSymbols[g]));
        EXPECT_EQ(m["symbol"], utf8(kSymbols[g]));
        EXPECT_EQ(m["x"], 0);
        EXPECT_EQ(m["width"], kWidths[g]);
        EXPECT_EQ(m["height"], kHeight);
    }
    const std::size_t banks = report["banks"].size();
    // With a single bank the comparisons below would show nothing about recolouring, and the
    // render through bank 1 further down would have no bank to use.
    ASSERT_GT(banks, 1u);

    const EngineFontV2 font = loadV2(dir.file("uni.def"));
    const FontFileBytes latinFile = readFontFile(dir.file("latin.fnt"));
    ASSERT_TRUE(latinFile.bytes);
    const EngineFontLoad latin = loadEngineFont(*latinFile.bytes);
    ASSERT_TRUE(latin.font);
    // The loop below uses one bank number for both fonts, so the counts must agree before it
    // starts.
    ASSERT_EQ(static_cast<std::size_t>(latin.font->bankCount()), banks);
    for (std::size_t g = 0; g < kSymbols.size(); ++g) {
        const std::string text = utf8(kSymbols[g]);
        const RenderedText bank0 = renderTextV2(font, text);
        ASSERT_TRUE(bank0.image) << bank0.error;
        EXPECT_EQ(bank0.image->width, kWidths[g]);
        EXPECT_EQ(bank0.image->height, kHeight);
        EXPECT_EQ(bank0.image->rgba, glyphPixels(strip, l, g)) << "glyph " << g;
        // Symbols from index 3 on are not in the v1 font, so the check against the strip in bank 0
        // is the one they get here.
        if (g >= 3) continue;
        for (int bank = 0; bank < static_cast<int>(banks); ++bank) {
            const RenderedText want = renderText(*latin.font, text, {bank, 1, false});
            const RenderedText got = renderTextV2(font, text, {bank, 1, false});
            ASSERT_TRUE(want.image && got.image);
            EXPECT_TRUE(got.image->rgba == want.image->rgba) << text << " in bank " << bank;
        }
    }

    // render itself: the text through bank 1, as the model draws it.
    const std::string drawn = dir.file("drawn.png");
    const CliResult rendered =
        run({"render", dir.file("uni.def"), "--text", symbols, "--bank", "1", "-o", drawn});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::optional<RgbaPixels> png = decodePngRgba(readBytes(drawn));
    const RenderedText model = renderTextV2(font, symbols, {1, 1, false});
    ASSERT_TRUE(png && model.image);
    EXPECT_EQ(png->rgba, model.image->rgba);

    // extract gives an 8-bit strip whose printed command makes the font again.
    const CliResult extracted =
        run({"extract", dir.file("uni.def"), "--output", dir.file("b.pcx")});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const std::string command = lastLine(extracted.out);
    // The command names the font it was extracted from, so running it as printed would write over
    // uni.def; runPrinted sends it to again.def and leaves the first font for comparison.
    EXPECT_NE(command.find("--output " + dir.file("uni.def")), std::string::npos) << command;
    EXPECT_EQ(command.find("--codepage"), std::string::npos) << command;
    const CliResult again = runPrinted(command, dir.file("again.def"));
    ASSERT_EQ(again.status, 0) << command << '\n' << again.err;
    const EngineFontV2 remade = loadV2(dir.file("again.def"));
    for (std::size_t g = 0; g < kSymbols.size(); ++g)
        for (int bank = 0; bank < static_cast<int>(banks); ++bank) {
            const RenderedText want = renderTextV2(font, utf8(kSymbols[g]), {bank, 1, false});
            const RenderedText got = renderTextV2(remade, utf8(kSymbols[g]), {bank, 1, false});
            ASSERT_TRUE(want.image && got.image);
            EXPECT_TRUE(got.image->rgba == want.image->rgba) << "glyph " << g << " bank " << bank;
        }
}

// A PNG with alpha: 32-bit sprites that draw its very pixels, partly transparent ones included;
// --convert still makes 8-bit sprites of it.
TEST_F(FntV2Commands, AnRgbaPngGivesTrueColourSpritesThatDrawItsPixels) {
    // Widths 3 and 4 put the glyphs at columns 1 and 5 of a strip 10 wide, with separators at
    // columns 0, 4 and 9.
    const Layout l = layoutOf({3, 4});
    RgbaPixels strip{l.width, 3, std::vector<std::uint8_t>(l.width * 3 * 4)};
    const std::uint8_t alphas[] = {255, 128, 77, 1, 0, 200, 255, 30, 64};
    const auto pixel = [&](int x, int y) { return strip.rgba.data() + (y * l.width + x) * 4; };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < l.width; ++x) {
            std::uint8_t* p = pixel(x, y);
            const bool separator = x == 0 || x == l.at[1] - 1 || x == l.width - 1;
            if (separator) {
                p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
                continue;
            }
            // x + 2y runs from 1 to 12 over the glyph columns, so each of the nine alphas occurs
            // in some glyph pixel; the 0 falls on x = 2, y = 1, for one. The colours stay below
            // 256, with 240 the highest red and 161 the highest blue.
            const std::uint8_t a = alphas[(x + y * 2) % 9];
            p[0] = static_cast<std::uint8_t>(x * 30),
            p[1] = static_cast<std::uint8_t>(200 - y * 50);
            p[2] = static_cast<std::uint8_t>(17 + x * y * 9);
            p[3] = a;
            // A fully transparent pixel is expected back as four zero bytes, so its colour is
            // cleared here to let the strip itself serve as the expected picture.
            if (a == 0) p[0] = p[1] = p[2] = 0;
        }
    }
    const std::string image = dir.file("glyphs.png");
    ASSERT_TRUE(writePng(strip, image));
    const CliResult made =
        run({"generate", "--image", image, "--symbols", "xy", "--split-color", "#FF00FF", "--size",
             "2,3", "--colors", "32", "--output", dir.file("true.def")});
    ASSERT_EQ(made.status, 0) << made.err;
    // Palette banks recolour palette entries, and 32-bit sprites have none. The --colors given
    // here therefore brings a message on stderr, while the font is still made with status 0.
    EXPECT_NE(made.err.find("no palette banks"), std::string::npos) << made.err;
    const Json report = Json::parse(run({"inspect", dir.file("true.def"), "--json"}).out);
    ASSERT_EQ(report["map"].size(), 2u);
    for (const Json& m : report["map"]) EXPECT_EQ(m["spriteFormat"], "PNG32");

    const EngineFontV2 font = loadV2(dir.file("true.def"));
    for (std::size_t g = 0; g < 2; ++g) {
        const RenderedText drawn = renderTextV2(font, g == 0 ? "x" : "y");
        ASSERT_TRUE(drawn.image) << drawn.error;
        ASSERT_EQ(drawn.image->width, l.widths[g]);
        std::vector<std::uint8_t> want;
        for (int y = 0; y < 3; ++y)
            for (int c = 0; c < l.widths[g]; ++c) {
                const std::uint8_t* p = pixel(l.at[g] + c, y);
                want.insert(want.end(), p, p + 4);
            }
        EXPECT_EQ(drawn.image->rgba, want) << "glyph " << g;
    }

    // The way back: an RGBA PNG strip, from which the printed command makes the same font.
    EXPECT_EQ(run({"extract", dir.file("true.def"), "--output", dir.file("back.pcx")}).status, 1);
    // The same font and command differ from the refused call above just in the extension: .pcx
    // ends with status 1, .png is written.
    const CliResult extracted =
        run({"extract", dir.file("true.def"), "--output", dir.file("back.png")});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    ASSERT_EQ(runPrinted(lastLine(extracted.out), dir.file("again.def")).status, 0);
    const EngineFontV2 remade = loadV2(dir.file("again.def"));
    // The pair is drawn as well as the single glyphs, so a spacing lost on the way back would
    // show.
    for (const char* text : {"x", "y", "xy"})
        EXPECT_EQ(renderTextV2(remade, text).image->rgba, renderTextV2(font, text).image->rgba);

    ASSERT_EQ(run({"generate", "--image", image, "--symbols", "xy", "--split-color", "#FF00FF",
                   "--convert", "--output", dir.file("eight.def")})
                  .status,
              0);
    const Json converted = Json::parse(run({"inspect", dir.file("eight.def"), "--json"}).out);
    for (const Json& m : converted["map"]) EXPECT_NE(m["spriteFormat"], "PNG32");
}

TEST_F(FntV2Commands, SymbolsNoFntV2FontHoldsWriteNothing) {
    writePcxFile(unicodeStrip(), dir.file("strip.pcx"));
    writeBytes(dir.file("nul.txt"), {'A', 0, 'B', '\n'});
    const Args base{"generate",  "--image",  dir.file("strip.pcx"), "--split-color",
                    "pixel:0,0", "--output", dir.file("out.def")};
    // Each case gets its own copy of base, so the arguments of one do not reach the next.
    const auto with = [&](Args more) {
        Args args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // U+8000 is the first code past the limit; U+7FFF itself is accepted in the first test.
    // Symbols that cannot be held give status 1, an option that does not fit the output gives 2.
    expectRefusals(
        {
            {with({"--symbols", "A\u8000"}), 1, "\"\u8000\" (U+8000) is above U+7FFF"},
            {with({"--symbols-file", dir.file("nul.txt")}), 1, "(U+0000) cannot be a symbol"},
            {with({"--symbols", "AB", "--codepage", "windows-1252"}), 2,
             "--codepage does not apply to an FNT v2 font"},
        },
        [&](const Args& args) { return run(args); },
        [&] {
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.def")));
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.sff")));
        });

    // The sprite file would go over the picture (a second name of it).
    writePcxFile(unicodeStrip(), dir.file("pic.pcx"));
    // The sprite file's name comes from pic.def, so it would be pic.sff, which is here the very
    // file --image reads.
    std::filesystem::create_hard_link(dir.file("pic.pcx"), dir.file("pic.sff"));
    const std::vector<std::uint8_t> picture = readBytes(dir.file("pic.sff"));
    // An earlier .def stands there to show that the refusal comes before either output is touched.
    writeBytes(dir.file("pic.def"), {'o', 'l', 'd'});
    const CliResult refused =
        run({"generate", "--image", dir.file("pic.pcx"), "--split-color", "pixel:0,0", "--symbols",
             "AB", "--output", dir.file("pic.def")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Cannot create file <" + dir.file("pic.sff") + ">"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(readBytes(dir.file("pic.sff")), picture);
    EXPECT_EQ(readBytes(dir.file("pic.def")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// The sprite file is as much the font as the .def: render and extract write over neither, by
// a link or by the name the .def gives it.
TEST_F(FntV2Commands, RenderAndExtractLeaveTheSpriteFileAlone) {
    writePcxFile(unicodeStrip(), dir.file("strip.pcx"));
    ASSERT_EQ(run({"generate", "--image", dir.file("strip.pcx"), "--split-color", "pixel:0,0",
                   "--symbols", "ABCDEF", "--size", "4,5", "--output", dir.file("font.def")})
                  .status,
              0);
    const std::vector<std::uint8_t> sff = readBytes(dir.file("font.sff"));
    // The link targets are relative, so they resolve in the folder of the links and lead to the
    // font.sff made above.
    std::filesystem::create_symlink("font.sff", dir.file("sprites.png"));
    std::filesystem::create_symlink("font.sff", dir.file("sprites.pcx"));
    const std::string def = dir.file("font.def");
    expectRefusals(
        {
            {{"render", def, "--text", "AB", "--output", dir.file("sprites.png")},
             1,
             "is the font's sprite file"},
            {{"extract", def, "--output", dir.file("sprites.pcx")}, 1, "is the font's sprite file"},
            {{"extract", def, "--output", dir.file("strip2.pcx"), "--symbols-file",
              dir.file("sprites.png")},
             1,
             "is the font's sprite file"},
        },
        [&](const Args& args) { return run(args); },
        [&] {
            EXPECT_EQ(readBytes(dir.file("font.sff")), sff);
            // Replacing the link by a new file would leave font.sff unchanged and pass the byte
            // check, so the link itself is checked too.
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file("sprites.png")));
            // In the third case just the symbols file is at fault; the strip must not be left
            // behind either.
            EXPECT_FALSE(std::filesystem::exists(dir.file("strip2.pcx")));
        });
    // A strip elsewhere is still written.
    EXPECT_EQ(run({"extract", def, "--output", dir.file("strip2.pcx")}).status, 0);
}

}  // namespace
}  // namespace tessivane::test
