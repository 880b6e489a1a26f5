// `convert` and `generate --convert`, run in-process so that the output's file system can fail.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "cli/console.h"
#include "cli_support.h"
#include "image/engine_ready.h"
#include "image/pcx_reader.h"
#include "image/png_codec.h"
#include "tests/support/faulty_file_system.h"

namespace tessivane::cli {
namespace {

using test::readText;
using test::writeText;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Exercises `convert` and `generate --convert` by calling the command line's entry point inside
// the test process and capturing what it prints. The fixture writes a small PNG strip into a
// temporary folder, and its `run` turns a list of arguments into a status and two texts, returned
// as this type. Tests then decode the written PCX, or cut the picture block and the map text out
// of the generated font, and compare them with the strip's pixels and columns. Helpers also build
// inputs by hand, such as runs that cross line ends or data cut short. One test passes `run` a
// file system that fails on demand, to see what remains on disk.
struct Outcome {
    int status;
    std::string out, err;
};

// Converting each char to an unsigned byte keeps its eight bits, also where char is signed, so a
// file read as text can be compared byte for byte with encoder output.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A 9 x 3 RGBA strip: magenta split columns 0, 4 and 8; glyphs of white and red on a fully
// transparent background; one pixel of alpha 100 that must become transparent too.
//   m.#.m.r.m
//   m###mrr.m
//   m.#.m.r,m      (',' alpha 100)
void writePngStrip(const std::string& path) {
    // The tests that look at single pixels repeat these three strings, so a change to the strip
    // has to be made there too, along with the expected columns of A and B.
    const char* rows[] = {"m.#.m.r.m", "m###mrr.m", "m.#.m.r,m"};
    Bytes rgba;
    for (const char* row : rows) {
        for (const char* c = row; *c; ++c) {
            switch (*c) {
                case 'm':
                    rgba.insert(rgba.end(), {255, 0, 255, 255});
                    break;
                case '#':
                    rgba.insert(rgba.end(), {255, 255, 255, 255});
                    break;
                case 'r':
                    rgba.insert(rgba.end(), {200, 0, 0, 255});
                    break;
                case ',':
                    rgba.insert(rgba.end(), {200, 0, 0, 100});
                    break;
                default:
                    rgba.insert(rgba.end(), {0, 0, 0, 0});
            }
        }
    }
    // The empty braces matter: libpng's simplified interface wants its opaque pointer null and the
    // unused fields zero before the version and the size are filled in.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 9;
    png.height = 3;
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, here 9 * 4 = 36 bytes each. ASSERT_TRUE leaves
    // the function with a plain return, which is why this helper must stay void.
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr));
}

// The test strip of cli_support.h as a PCX of 13 bytes per line whose runs carry on across line
// ends, as some encoders write them: every row ends and starts with the split colour.
Bytes crossingRunsStrip() {
    // The picture is packed a second time by hand here, because the runs must ignore the rows. The
    // header and the palette are taken over from the encoder's result.
    const RasterImage strip = test::stripPicture();
    Bytes pcx = *encodePcx(strip);
    // Bytes 66 and 67 of a PCX header hold the bytes per line, low byte first. With 13, the
    // picture's own width, no padding byte stands between two rows, so the last pixel of one row
    // and the first of the next are neighbours and can share a run.
    pcx[66] = 13, pcx[67] = 0;
    Bytes unpacked;
    for (std::int32_t y = 0; y < strip.height(); ++y)
        unpacked.insert(unpacked.end(), strip.row(y), strip.row(y) + 13);
    Bytes data;
    // Packs the pixels as one long sequence without looking at row ends. A run stops at 63, the
    // largest count that fits in the low six bits of a count byte.
    for (std::size_t i = 0; i < unpacked.size();) {
        std::size_t n = 1;
        while (i + n < unpacked.size() && n < 63 && unpacked[i + n] == unpacked[i]) ++n;
        // A byte with its two top bits set is read as a count, so a single pixel of 0xC0 or more
        // needs a count too: one pixel of 0xFF becomes 0xC1 0xFF, one pixel of 5 stays 5, and
        // three pixels of 5 become 0xC3 5.
        if (n > 1 || unpacked[i] >= 0xC0) data.push_back(static_cast<std::uint8_t>(0xC0 | n));
        data.push_back(unpacked[i]);
        i += n;
    }
    Bytes out(pcx.begin(), pcx.begin() + 128);
    out.insert(out.end(), data.begin(), data.end());
    // The last 769 bytes are the marker byte and 256 palette entries of 3 bytes. Readers look for
    // them from the end of the file, so they must come last whatever length the data has.
    out.insert(out.end(), pcx.end() - 769, pcx.end());
    return out;
}

// The picture block of a font file.
Bytes pictureBlock(const std::string& font) {
    // Reads a 32-bit number stored low byte first by starting at its highest byte: 40 01 00 00 in
    // hexadecimal gives 0x140, or 320. The cast to unsigned char stops a byte of 0x80 or more from
    // being sign-extended over the other bits.
    const auto le32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(font[at + i]);
        return v;
    };
    // A text shorter than the 64-byte header gives an empty block, so the reads at 16 (offset) and
    // 20 (length) stay inside it. In a longer text substr shortens a length that is too great, but
    // throws when the offset lies past the end.
    if (font.size() < 64) return {};
    return bytesOf(font.substr(le32(16), le32(20)));
}

// Returns everything from the first "[Map]" to the end of the font, line ends included, so an
// expected value has to spell out each \r\n. A font without that section gives an empty string,
// which fails a comparison instead of throwing.
std::string mapLines(const std::string& font) {
    const auto at = font.find("[Map]");
    return at == std::string::npos ? std::string() : font.substr(at);
}

// GoogleTest builds a new fixture for each test, so a file one test leaves in the folder is not an
// input of the next.
class Convert : public ::testing::Test {
  protected:
    // Only the PNG exists when a test body starts; `out` is just a path, and a test that needs an
    // old file there writes it first. A fatal failure in here, also one inside writePngStrip,
    // makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        png = dir.file("strip.png");
        writePngStrip(png);
        out = dir.file("out.pcx");
    }

    // Takes the arguments by value because the program name is put in front of them. A test that
    // wants writes to fail hands in its own file system as `fs`.
    Outcome run(Args args, std::shared_ptr<FileSystem> fs = nullptr) {
        args.insert(args.begin(), "tessivane-cli");
        // These pointers point into the strings of `args`, so the list must not be changed between
        // filling argv and the return of runCli.
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        std::istringstream in;
        std::ostringstream o, e;
        Console console{in, o, e, false, std::move(fs)};
        const int status = runCli(static_cast<int>(argv.size()), argv.data(), console);
        return {status, o.str(), e.str()};
    }
    // Symbols for each glyph and a Size width, so that only the picture can draw a warning.
    Outcome generate(const std::string& image, Args extra = {}, const std::string& symbols = "AB") {
        // The output is the same font.fnt on each call, so a test that compares two runs must read
        // the first font before it makes the second. The default "AB" fits the PNG strip's two
        // glyphs; the strip of cli_support.h is given "ABC".
        Args args{"generate",          "--image",   image,    "--symbols", symbols,
                  "--split-color",     "pixel:0,0", "--size", "3,3",       "--output",
                  dir.file("font.fnt")};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    test::TempDir dir;
    std::string png;
    std::string out;
};

TEST_F(Convert, APngWithAlphaBecomesAnEngineReadyPcx) {
    // Pixel 0,0 is a magenta split column, so the split colour is taken from the picture instead
    // of being spelled out.
    const Outcome o = run({"convert", png, out, "--split-color", "pixel:0,0"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // White and red are the two glyph colours; the split magenta is not counted, and the pixel of
    // alpha 100 is below 128 and so joins index 0. Indexes 254 and 255 lie within the top 16
    // entries, 240 to 255, which is what lets Colors = 16 hold them in one bank.
    EXPECT_EQ(o.out,
              "transparent (index 0): pixels with alpha below 128\n"
              "glyph colours: 2 (indexes 254 to 255); Colors = 16 keeps them in one bank\n");
    const Bytes pcx = bytesOf(readText(out));
    EXPECT_TRUE(checkEngineReady(pcx).ready());
    const auto picture = decodePcx(pcx);
    ASSERT_TRUE(picture);
    const char* rows[] = {"m.#.m.r.m", "m###mrr.m", "m.#.m.r,m"};
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 9; ++x) {
            const char c = rows[y][x];
            // Checks both directions: a clear pixel must have index 0, and a drawn or split pixel
            // must not. Column 7 of row 2 is the half-transparent red one, which has to come out
            // as 0.
            EXPECT_EQ(picture->row(y)[x] == 0, c == '.' || c == ',') << x << "," << y;
        }
    }
    // The split colour has to survive exactly, since the next step finds the glyph borders by
    // comparing with the colour of this pixel.
    EXPECT_EQ(picture->pixelColor(0, 0), makeSplitColor(255, 0, 255));

    // The converted picture needs no warning, and makes the same glyphs.
    const Outcome made = generate(out);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    // Split columns 0, 4 and 8 leave columns 1 to 3 for A and 5 to 7 for B, written as a start and
    // a width: 1 3 and 5 3.
    EXPECT_EQ(mapLines(readText(dir.file("font.fnt"))), "[Map]\r\nA 1 3\r\nB 5 3\r\n");
}

TEST_F(Convert, TheFontOfAPngDrawsTransparentWhereThePngWas) {
    ASSERT_EQ(generate(png, {"--convert"}).status, 0);
    const Outcome drawn =
        run({"render", dir.file("font.fnt"), "--text", "AB", "--output", dir.file("AB.png")});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const auto rendered = decodePng(bytesOf(readText(dir.file("AB.png"))));
    ASSERT_TRUE(rendered);
    // The alpha check below steps 4 bytes per pixel, which is right only for this format.
    ASSERT_EQ(rendered->pixelFormat(), PixelFormat::rgba32);
    // Two glyphs of 3 columns with no spacing between them make 6; the split column 4 must not be
    // drawn.
    ASSERT_EQ(rendered->width(), 6);
    ASSERT_EQ(rendered->height(), 3);
    // A is columns 1 to 3 of the strip, B columns 5 to 7, drawn side by side.
    const char* rows[] = {"m.#.m.r.m", "m###mrr.m", "m.#.m.r,m"};
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            // Maps a drawn column back to the strip: 0 to 2 become 1 to 3, and 3 to 5 become 5 to
            // 7, stepping over split column 4.
            const char c = rows[y][x < 3 ? 1 + x : 2 + x];
            const bool clear = c == '.' || c == ',';
            // Byte 3 of each pixel is its alpha. It must be 0 or 255, so the source's alpha of 100
            // may not come through as a half-transparent pixel.
            EXPECT_EQ(rendered->row(y)[4 * x + 3], clear ? 0 : 255) << x << "," << y;
        }
    }
}

TEST_F(Convert, GenerateConvertEmbedsWhatConvertWrites) {
    // This file is the reference for the embedded block below, so both commands must be given the
    // same split colour and no other picture option.
    ASSERT_EQ(run({"convert", png, out, "--split-color", "pixel:0,0"}).status, 0);
    // The engines load no picture from a PNG in a font: without --convert there is no font.
    const Outcome refused = generate(png);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("the engine cannot load the picture: "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("; add --convert to embed an engine-ready copy.\n"),
              std::string::npos)
        << refused.err;
    // The refusal has to come before any output is left behind; an exit status of 1 alone would
    // not show that.
    EXPECT_FALSE(std::filesystem::exists(dir.file("font.fnt")));

    const Outcome made = generate(png, {"--convert"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const std::string font = readText(dir.file("font.fnt"));
    EXPECT_EQ(pictureBlock(font), bytesOf(readText(out)));
    EXPECT_EQ(mapLines(font), "[Map]\r\nA 1 3\r\nB 5 3\r\n");

    // Replaces the font made above, whose bytes were already read into `font`. Naming white
    // overrides the choice by alpha that the plain conversion makes.
    const auto white = generate(png, {"--convert", "--transparent", "#FFFFFF"});
    EXPECT_EQ(white.status, 0);
    EXPECT_EQ(white.err, "");
    const auto converted = decodePcx(pictureBlock(readText(dir.file("font.fnt"))));
    ASSERT_TRUE(converted);
    // Row 1 is m###mrr.m, so its column 1 is a white glyph pixel, which the plain conversion keeps
    // at an index other than 0.
    EXPECT_EQ(converted->row(1)[1], 0) << "white became transparent";
}

TEST_F(Convert, GenerateSaysWhenTheGlyphColorsOutgrowTheBank) {
    // 20 glyph colours in one row, black below: Colors 16 recolours only 16 of them.
    Bytes rgb;
    // Row 0 runs from (10,10,200) to (200,200,200) in steps of 10, which gives 20 different
    // colours. Row 1 is (0,0,200) throughout, the colour passed as --transparent, so it adds
    // nothing to the count.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 20; ++i) {
            const auto v = static_cast<std::uint8_t>(y == 0 ? 10 + 10 * i : 0);
            rgb.insert(rgb.end(), {v, v, 200});
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 20;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    const std::string strip = dir.file("shades.png");
    ASSERT_TRUE(png_image_write_to_file(&image, strip.c_str(), 0, rgb.data(), 0, nullptr));
    // The split colour 1,2,3 occurs nowhere in the picture, so no column divides it and the single
    // symbol A gets the full width with its 20 colours.
    const auto warned =
        run({"generate", "--image", strip, "--symbols", "A", "--split-color", "1,2,3", "--output",
             dir.file("font.fnt"), "--convert", "--colors", "16", "--transparent", "0,0,200"});
    EXPECT_EQ(warned.status, 0);
    const std::string bank =
        "tessivane-cli generate: warning: the glyphs use 20 colours, more than the 16 a bank of "
        "--colors 16 recolours; --colors 32 keeps them in one bank\n";
    // Searching backwards from position 0 can match only at the start, so this asks that the bank
    // warning comes first and leaves room for others after it.
    EXPECT_EQ(warned.err.rfind(bank, 0), 0u) << warned.err;
    const auto fits =
        run({"generate", "--image", strip, "--symbols", "A", "--split-color", "1,2,3", "--output",
             dir.file("font.fnt"), "--convert", "--colors", "17", "--transparent", "0,0,200"});
    // 17 colours are more than a bank of 16 holds, and the next size, 32, has room for the 20
    // glyph colours, so the word "bank" must not turn up in any warning.
    EXPECT_EQ(fits.err.find("bank"), std::string::npos) << "17 is a bank of 32: " << fits.err;
}

TEST_F(Convert, AnEngineReadyPcxIsCopiedAndOneWithCrossingRunsMended) {
    const std::string ready = test::writeStrip(dir);
    const Outcome copied = generate(ready, {"--convert"}, "ABC");
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(copied.err, "");
    // A picture the engine can already load must be embedded byte for byte, even with --convert;
    // encoding it afresh could change its bytes without a gain.
    EXPECT_EQ(pictureBlock(readText(dir.file("font.fnt"))), bytesOf(readText(ready)));
    // Kept now because the next generate writes over font.fnt; the mended picture must lead to the
    // same map.
    const std::string readyMap = mapLines(readText(dir.file("font.fnt")));

    const std::string crossing = dir.file("crossing.pcx");
    const Bytes crossingBytes = crossingRunsStrip();
    writeText(crossing, std::string(crossingBytes.begin(), crossingBytes.end()));
    // Makes sure the hand-packed file has the very problem this test is about. Otherwise the
    // warnings below would be checked against the wrong kind of picture.
    ASSERT_EQ(checkEngineReady(crossingBytes).problem, PcxEngineProblem::runsCrossLineEnds);
    const Outcome warned = generate(crossing, {}, "ABC");
    EXPECT_EQ(warned.status, 0);
    // The 65 pixels are the strip's 13 columns times 5 rows. Without --convert this is a warning
    // and not a refusal, and the bytes go into the font unchanged.
    EXPECT_EQ(warned.err,
              "tessivane-cli generate: warning: the picture's runs cross line ends: the engine "
              "draws 35 of 65 pixels differently; add --convert to embed an engine-ready copy\n");
    EXPECT_EQ(pictureBlock(readText(dir.file("font.fnt"))), crossingBytes);

    const Outcome mended = generate(crossing, {"--convert"}, "ABC");
    EXPECT_EQ(mended.status, 0);
    EXPECT_EQ(mended.err, "");
    const std::string font = readText(dir.file("font.fnt"));
    const Bytes block = pictureBlock(font);
    EXPECT_TRUE(checkEngineReady(block).ready());
    const auto picture = decodePcx(block);
    ASSERT_TRUE(picture);
    const RasterImage strip = test::stripPicture();
    // Compares colours rather than indexes, since a conversion is free to give a colour another
    // palette entry.
    for (std::int32_t y = 0; y < strip.height(); ++y)
        for (std::int32_t x = 0; x < strip.width(); ++x)
            EXPECT_EQ(picture->pixelColor(x, y), strip.pixelColor(x, y)) << x << "," << y;
    EXPECT_EQ(mapLines(font), readyMap);
}

TEST_F(Convert, TooManyColorsAreReducedWithAWarning) {
    // 16 x 17 pixels, each of its own colour; (0, 255, 0) among them.
    Bytes rgb;
    // For i from 0 to 255 the red byte is i and blue is 0; for 256 to 271 red starts again at 0
    // but blue is 100, so no colour repeats. Pixel 0 is (0,255,0), the one named transparent,
    // which leaves the 271 of the warning, more than a palette of 256 can hold.
    for (int i = 0; i < 16 * 17; ++i)
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i & 0xFF),
                               static_cast<std::uint8_t>(255 - (i & 0xFF)),
                               static_cast<std::uint8_t>(i / 256 * 100)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 17;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(
        png_image_write_to_file(&image, dir.file("photo.png").c_str(), 0, rgb.data(), 0, nullptr));
    for (const bool dither : {false, true}) {
        Args args{"convert", dir.file("photo.png"), out, "--transparent", "0,255,0"};
        if (dither) args.push_back("--dither");
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        // Matches the warning up to the number of colours that remain, which the test leaves open
        // because it may differ with dithering.
        EXPECT_EQ(o.err.rfind("tessivane-cli convert: warning: the picture has 271 colours besides "
                              "the transparent one; they were reduced to ",
                              0),
                  0u)
            << o.err;
        EXPECT_NE(o.err.find(dither ? ", dithered\n" : ", without dithering\n"), std::string::npos)
            << o.err;
        // One line end means one warning: the loss of colours must not be reported a second time.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out.rfind("transparent (index 0): #00FF00\nglyph colours: ", 0), 0u) << o.out;
        EXPECT_TRUE(checkEngineReady(bytesOf(readText(out))).ready());
    }
}

TEST_F(Convert, BadInputIsOneLineAndWritesNothing) {
    writeText(dir.file("broken.png"), "not a picture");
    writeText(dir.file("notes.txt"), "hello");
    // Opening a FIFO for reading normally waits until a writer opens it, and none does here. The
    // command has to look at the kind of file first, or this test would hang.
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    const std::string old = dir.file("old.pcx");
    // Most cases name this file as their output, so its unchanged text at the end shows that a
    // refused run did not touch it.
    writeText(old, "old picture");
    // Each case gives the arguments, the exit status and a part of the message. Arguments that are
    // missing or cannot be parsed give 2; what depends on the files or the picture gives 1, as
    // with pixel 9,0, where the columns end at 8.
    const std::vector<test::Refusal> cases = {
        {{"convert", png}, 2, "OUTPUT is missing"},
        {{"convert", dir.file("missing.png"), old}, 1, "missing.png: no such file"},
        {{"convert", dir.path(), old}, 1, "is a directory, not a picture"},
        {{"convert", dir.file("fifo.png"), old}, 1, "fifo.png: is not a regular file"},
        {{"convert", dir.file("broken.png"), old},
         1,
         "broken.png: it does not decode as a PNG picture"},
        {{"convert", dir.file("notes.txt"), old}, 1, "not a picture file tessivane reads"},
        {{"convert", png, dir.file("out.png")}, 1, "out.png: the output must end in .pcx"},
        {{"convert", png, old, "--transparent", "pink"}, 2, "--transparent \"pink\" is not"},
        {{"convert", png, old, "--split-color", "1,2"}, 2, "--split-color \"1,2\" is not"},
        {{"convert", png, old, "--split-color", "pixel:9,0"},
         1,
         "--split-color pixel 9,0 lies outside the 9 x 3 picture"},
        {{"convert", png, dir.file("no-such-folder/out.pcx")},
         1,
         "out.pcx: cannot be created: No such file or directory"},
        {{"convert", png, dir.path() + "/"}, 1, "the output must end in .pcx"},
    };
    test::expectRefusals(cases, [&](const Args& args) { return run(args); });
    EXPECT_EQ(readText(old), "old picture");
    EXPECT_EQ(dir.names(".old.pcx"), std::vector<std::string>{}) << "no temporary left";
}

// A picture read in spite of what is wrong with it is a warning on its own line; one that no
// engine-ready PCX could hold is refused before it is decoded.
TEST_F(Convert, WhatIsWrongWithThePictureIsSaid) {
    std::filesystem::copy_file(png, dir.file("wrong.pcx"));
    const Bytes whole = *encodePcx(test::stripPicture());
    // Keeps the 128-byte header and the first half of the packed data; the second half and the 769
    // palette bytes are dropped.
    test::writeBytes(dir.file("cut.pcx"),
                     Bytes(whole.begin(), whole.begin() + 128 + (whole.size() - 128 - 769) / 2));
    Bytes wide(14 + 40 + 1024 + 2, 0);  // a 65535 x 8192 RLE8 bitmap of 1080 bytes
    // The pixel data starts at 0x0436 = 1078, which is 14 + 40 + 1024, so the two last bytes are
    // the whole picture: an end-of-bitmap code.
    wide[0] = 'B', wide[1] = 'M', wide[10] = 0x36, wide[11] = 0x04, wide[14] = 40;
    // Width 0xFFFF is 65535, one more than the limit of 65534, while the height 0x2000 = 8192 is
    // within its limit. Decoded, the 1080 bytes would grow to more than 536 million pixels, hence
    // a refusal by size alone.
    wide[18] = wide[19] = 0xFF, wide[23] = 0x20, wide[26] = 1, wide[28] = 8, wide[30] = 1;
    wide.back() = 1;
    test::writeBytes(dir.file("wide.bmp"), wide);
    const std::string cutRows = "the picture's data ends early: ";
    const struct {
        Args args;
        int status;
        std::string says;
    } cases[] = {
        {{"convert", dir.file("wrong.pcx"), out},
         0,
         "tessivane-cli convert: warning: " + dir.file("wrong.pcx") +
             ": it holds a PNG picture, not what its extension .pcx says\n"},
        {{"convert", dir.file("cut.pcx"), out},
         0,
         "tessivane-cli convert: warning: " + dir.file("cut.pcx") + ": " + cutRows},
        {{"decode", dir.file("cut.pcx"), "--output", dir.file("cut.ppm")},
         0,
         "tessivane-cli decode: warning: " + dir.file("cut.pcx") + ": " + cutRows},
        {{"scan", dir.file("cut.pcx"), "--symbols", "AB", "--split-color", "pixel:0,0"},
         0,
         "tessivane-cli scan: warning: " + dir.file("cut.pcx") + ": " + cutRows},
        {{"decode", dir.file("wrong.pcx"), "--output", dir.file("wrong.ppm")},
         0,
         "it holds a PNG picture"},
        {{"convert", dir.file("wide.bmp"), out},
         1,
         "tessivane-cli convert: " + dir.file("wide.bmp") +
             ": an engine-ready PCX is at most 65534 pixels wide and 65535 tall\n"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case wrote, so that the check for the file at the end of the
        // loop speaks of this run.
        std::filesystem::remove(out);
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args[1] << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args[1] << "\n" << o.err;
        // Only a convert that succeeds may create `out`; decode and scan are given other outputs
        // or none, and the refused bitmap must leave nothing.
        EXPECT_EQ(std::filesystem::exists(out), c.args[0] == "convert" && c.status == 0);
    }
}

// A picture whose data ends early still makes a font: generate says so first and once, among its
// other warnings, whether the run reads the picture itself as it writes the font or it is decoded
// beforehand (to be converted).
TEST_F(Convert, GenerateSaysOnceThatThePictureIsCutOff) {
    // Long enough that the palette, taken for data where the data ends, does not fill it.
    const Bytes whole = *encodePcx(test::makeStrip(2, 200, 100));
    // Half of the packed data goes, but the palette is put back at the end, so the file still has
    // its colours and lacks only rows.
    Bytes cut(whole.begin(), whole.begin() + 128 + (whole.size() - 128 - 769) / 2);
    cut.insert(cut.end(), whole.end() - 769, whole.end());
    test::writeBytes(dir.file("cut.pcx"), cut);
    const std::string cutRows = "tessivane-cli generate: warning: the picture's data ends early: ";
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert ? "converted" : "read as the font is written");
        Args args = {"generate",      "--image",   dir.file("cut.pcx"), "--symbols",        "AB",
                     "--split-color", "pixel:0,0", "--output",          dir.file("cut.fnt")};
        if (convert) args.push_back("--convert");
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        // Position 0 puts this warning before any other; the search from position 1 below then
        // finds a second copy if there is one.
        EXPECT_EQ(o.err.find(cutRows), 0u) << o.err;
        EXPECT_EQ(o.err.find(cutRows, 1), std::string::npos) << o.err;
        EXPECT_TRUE(std::filesystem::exists(dir.file("cut.fnt")));
        // Without this the second round could pass its check for the file on the font left by the
        // first.
        std::filesystem::remove(dir.file("cut.fnt"));
    }
}

TEST_F(Convert, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    using test::FaultyFileSystem;
    using test::FileSystemFaults;
    writeText(out, "old picture");
    // Pairs the system's error text with a function that sets one fault. The faults cover
    // creating, writing, syncing, closing and replacing, so each stage of saving must report its
    // own reason.
    const std::pair<const char*, std::function<void(FileSystemFaults&)>> faults[] = {
        {"No space left on device", [](FileSystemFaults& f) { f.diskFullAfter = 100; }},
        {"Input/output error", [](FileSystemFaults& f) { f.writeError = EIO; }},
        {"Input/output error", [](FileSystemFaults& f) { f.stallAfter = 0; }},
        {"Input/output error", [](FileSystemFaults& f) { f.syncError = EIO; }},
        {"Input/output error", [](FileSystemFaults& f) { f.closeError = EIO; }},
        {"Device or resource busy", [](FileSystemFaults& f) { f.replaceRefusals = test::kAlways; }},
        {"Permission denied", [](FileSystemFaults& f) { f.createError = EACCES; }},
    };
    for (const auto& [reason, inject] : faults) {
        SCOPED_TRACE(reason);
        // A new file system for each case keeps the faults from adding up.
        auto fs = std::make_shared<FaultyFileSystem>();
        inject(fs->faults);
        // Writes that take at most a few bytes oblige the writer to carry on from where it
        // stopped, so the faults strike in the middle of that loop as well.
        fs->faults.writeChunk = 7;  // short writes on the way
        const Outcome o = run({"convert", png, out}, fs);
        EXPECT_EQ(o.status, 1);
        // Stops at "cannot be" because the verb after it depends on the stage that failed; the
        // reason is checked separately.
        EXPECT_NE(o.err.find("tessivane-cli convert: " + out + ": cannot be"), std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find(reason), std::string::npos) << o.err;
        EXPECT_EQ(readText(out), "old picture");
        EXPECT_EQ(dir.names(".out.pcx"), std::vector<std::string>{});
    }
    // The same short writes without a fault must succeed, which shows that the failures above came
    // from the injected faults and not from the small chunks.
    auto fs = std::make_shared<FaultyFileSystem>();
    fs->faults.writeChunk = 7;
    EXPECT_EQ(run({"convert", png, out}, fs).status, 0);
    EXPECT_TRUE(checkEngineReady(bytesOf(readText(out))).ready());
}

}  // namespace
}  // namespace tessivane::cli
