/*
 * Checks what is settled before a font is generated: a request and a picture at hand go into
 * prepareRun, which returns either the inputs of a run or the reason there is none. The tests
 * follow the picture in particular, as it is streamed, held as read, converted, or taken from an
 * earlier conversion, and the advice and warnings that come with it. The FontFormat tests cover
 * the choice of format by output path and the two ways of building an FNT v1 file. The last test
 * goes one step further and loads the font its inputs make.
 */
#include "fontgen/run_preparation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "fontgen/font_format.h"
#include "fontgen/glyph_scan.h"
#include "image/engine_ready.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "tests/support/strips.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture at hand as the command line reads one: decoded from these bytes for this run.
PictureAtHand readNow(const Bytes& file) {
    // The bytes are shared so that tests can later tell by pointer whether the run kept this very
    // file or replaced it. If decoding fails the image is null, while the bytes are still passed
    // on.
    const auto bytes = std::make_shared<const Bytes>(file);
    std::optional<RasterImage> decoded = decodePcx(file);
    return {decoded ? std::make_shared<const RasterImage>(std::move(*decoded)) : nullptr,
            bytes,
            false,
            nullptr,
            {}};
}

// A request that should succeed, from which each test changes what it needs. "ADVICE" is a marker
// that is easy to find at the end of warnings and refusals.
RunRequest request(const std::string& image = "strip.pcx", const std::string& symbols = "ABCDE") {
    RunRequest r;
    r.typedSymbols = symbols;
    r.imagePath = image;
    r.outputPath = "font.fnt";
    r.splitColor = test::kMagenta;
    r.pictureAdvice = "ADVICE";
    return r;
}

// Two glyphs of twenty shades each on black, magenta columns between them: a conversion of 40
// glyph colours.
RasterImage shades() {
    // Columns 0, 21 and 42 are magenta and leave two glyphs of 20 columns. Only row 1 is coloured,
    // with a green of 10 * x cut to 8 bits: x = 30 gives 300 - 256 = 44. No two of the columns
    // share a value, which makes 40 colours besides black.
    RasterImage strip = *RasterImage::create(43, 4, PixelFormat::rgb24);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 43; ++x) {
            std::uint8_t* px = strip.row(y) + 3 * x;
            if (x % 21 == 0) {
                px[0] = 255, px[1] = 0, px[2] = 255;
            } else if (y == 1) {
                px[0] = 0, px[1] = static_cast<std::uint8_t>(10 * x), px[2] = 200;
            }
        }
    return strip;
}

TEST(RunPreparation, APcxTakenAsItIsIsStreamedAnythingElseHeld) {
    struct Case {
        const char* image;
        bool convert;
        bool streams;
    };
    const Case cases[] = {
        {"strip.pcx", false, true},  {"STRIP.PCX", false, true}, {"strip.pcx", true, false},
        {"strip.png", false, false}, {"strip.bmp", true, false}, {"strip", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // Streaming needs both a .pcx name in either case and no conversion; a converted picture
        // has to be held in memory to be changed.
        RunRequest r = request(c.image);
        r.convert = c.convert;
        EXPECT_EQ(streamsPicture(r), c.streams);
    }
}

TEST(RunPreparation, TheSizeFollowsThePictureUnlessGiven) {
    const Bytes pcx = *encodePcx(test::makeStrip(5, 6, 40));
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "given" : "not given");
        RunRequest r = request();
        r.sizeGiven = given;
        r.fontProperties.sizeWidth = 7;
        r.fontProperties.sizeHeight = 3;
        const PreparedRun held = prepareRun(r, readNow(pcx), false);
        // A streamed run has no decoded picture to measure, so it is told the height, 40,
        // directly. It must then arrive at the same properties as the held run.
        const PreparedRun streamed = prepareStreamedRun(r, 40, {});
        for (const PreparedRun* run : {&held, &streamed}) {
            ASSERT_TRUE(run->inputs);
            // The 7 and 3 in the request count only when sizeGiven is set. Otherwise the width
            // becomes 0 and the height that of the picture, even though the fields are filled in.
            EXPECT_EQ(run->inputs->fontProperties.sizeWidth, given ? 7 : 0);
            EXPECT_EQ(run->inputs->fontProperties.sizeHeight, given ? 3 : 40);
            EXPECT_EQ(run->inputs->format, &fntV1Format());
        }
    }
}

// The conversion is made only where the font would otherwise carry a picture the engines misread;
// without it, the picture's warnings and its refusal end with the advice.
TEST(RunPreparation, ConversionOnlyWhereThePictureIsNotEngineReady) {
    const RasterImage strip = test::makeStrip(5, 6, 40);
    const Bytes ready = *encodePcx(strip);
    const Bytes crossing = test::packedAcrossLines(strip);
    struct Case {
        const char* name;
        // A reference to ready or crossing above, which both outlive the table.
        const Bytes& file;
        bool convert;
        bool converted;  // the font carries a conversion, not the file
        bool advised;
    };
    const Case cases[] = {
        {"engine-ready", ready, false, false, false},
        {"engine-ready, --convert", ready, true, false, false},
        {"runs across line ends", crossing, false, false, true},
        {"runs across line ends, --convert", crossing, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRequest r = request();
        r.convert = c.convert;
        const PictureAtHand at = readNow(c.file);
        const PreparedRun prepared = prepareRun(r, at);
        ASSERT_TRUE(prepared.inputs) << prepared.refusal << prepared.conversionError;
        const HeldPicture* held = prepared.inputs->held();
        ASSERT_TRUE(held);
        EXPECT_EQ(held->loadedFrom, nullptr) << "read for this run";
        // Compares pointers, not contents: an unconverted run must hold the very bytes it was
        // given, and a converted one must hold others.
        EXPECT_EQ(held->bytes != at.fileBytes, c.converted);
        // Says that a conversion must be engine-ready. An unconverted picture passes either way,
        // as the crossing file may be used with a warning.
        EXPECT_TRUE(checkEngineReady(*held->bytes).ready() || !c.converted);
        EXPECT_EQ(prepared.inputs->pictureAdvice, c.advised ? "ADVICE" : "");
        EXPECT_EQ(prepared.inputs->pictureRefusal, "");
        bool advised = false;
        // The advice must close at least one warning exactly when it applies, so a ready picture
        // may have warnings, but none that ends with it.
        for (const std::string& warning : prepared.inputs->warnings)
            advised |= warning.ends_with("; ADVICE");
        EXPECT_EQ(advised, c.advised);
    }
}

// The window's conversion, made once for the preview, is the one the font carries; a picture it
// loaded earlier is checked again by the run.
TEST(RunPreparation, AConversionAtHandIsTakenAsItIs) {
    const Bytes crossing = test::packedAcrossLines(test::makeStrip(5, 6, 40));
    PictureAtHand at = readNow(crossing);
    at.loadedEarlier = true;
    // Stays alive until the end of the test, as the picture at hand stores only a pointer to it.
    const FontConversion conversion = convertForFont(*at.image, test::kMagenta, std::nullopt);
    ASSERT_TRUE(conversion.pcx) << conversion.error;
    at.conversion = &conversion;
    RunRequest r = request();
    r.convert = true;
    const PreparedRun prepared = prepareRun(r, at);
    ASSERT_TRUE(prepared.inputs);
    // Equal pointers show that the run took over the finished conversion and did not make a second
    // one with the same contents.
    EXPECT_EQ(prepared.inputs->held()->bytes, conversion.pcx);
    EXPECT_EQ(prepared.inputs->held()->image, conversion.image);
    // Because the picture was loaded earlier, the run keeps the file's bytes it came from. For a
    // picture read for this run loadedFrom is null, as the test above expects.
    EXPECT_EQ(prepared.inputs->held()->loadedFrom, at.fileBytes);
}

TEST(RunPreparation, AConversionWithMoreGlyphColoursThanABankIsToldInTheCallersWords) {
    const auto picture = std::make_shared<const RasterImage>(shades());
    for (const char* field : {"Colors", "--colors"}) {
        SCOPED_TRACE(field);
        RunRequest r = request("shades.png", "AB");
        r.convert = true;
        r.colorsField = field;
        r.fontProperties.colors = 20;
        // A decoded image without file bytes is enough here, since the conversion works from the
        // pixels.
        const PreparedRun small = prepareRun(r, {picture, nullptr, false, nullptr, {}});
        ASSERT_TRUE(small.inputs);
        // Both bank figures are multiples of 16: Colors 20 recolours a bank of 32, too few for 40
        // colours, and 48 is the next multiple that holds them. The field's name appears twice, as
        // the caller spells it.
        const std::string warning = "the glyphs use 40 colours, more than the 32 a bank of " +
                                    std::string(field) + " 20 recolours; " + field +
                                    " 48 keeps them in one bank";
        EXPECT_EQ(small.bankWarning, warning);
        ASSERT_FALSE(small.inputs->warnings.empty());
        EXPECT_EQ(small.inputs->warnings.back(), warning) << "told after Generate too";
        r.fontProperties.colors = 48;
        // With the suggested 48 the warning must be gone, so following the advice once is enough.
        EXPECT_EQ(prepareRun(r, {picture, nullptr, false, nullptr, {}}).bankWarning, std::nullopt);
    }
}

TEST(RunPreparation, WhatCannotBeMadeIsRefusedBeforeTheRun) {
    const Bytes whole = *encodePcx(test::makeStrip(5, 6, 40));
    const Bytes cut(whole.begin(), whole.begin() + 200);  // no palette, fewer than 896 bytes

    // Symbols outside the code page: no run at all.
    const PreparedRun foreign = prepareRun(request("strip.pcx", "ab\xD0\x96"), readNow(whole));
    EXPECT_FALSE(foreign.inputs);
    EXPECT_NE(foreign.refusal.find("windows-1252"), std::string::npos) << foreign.refusal;

    // A picture the engines load nothing from: the run says why and writes nothing.
    const PreparedRun unloadable = prepareRun(request(), readNow(cut));
    // Unlike the symbols above, a bad picture still yields inputs. The refusal travels inside
    // them, so the run itself can report it.
    ASSERT_TRUE(unloadable.inputs);
    EXPECT_EQ(unloadable.inputs->pictureRefusal,
              "the engine cannot load the picture: the picture block is 200 bytes; the engine "
              "needs at least 896 (the 128-byte header and the 768-byte palette); ADVICE.");
    // The same 200 bytes with conversion on: the font carries the converted picture, so the short
    // file no longer stands in the way.
    RunRequest converting = request();
    converting.convert = true;
    const PreparedRun converted = prepareRun(converting, readNow(cut));
    ASSERT_TRUE(converted.inputs);
    EXPECT_EQ(converted.inputs->pictureRefusal, "");

    // A picture no conversion can take.
    const auto empty = std::make_shared<const RasterImage>();
    // A default-made image has no pixels to convert. The reason goes to conversionError, and no
    // inputs are returned.
    const PreparedRun none = prepareRun(converting, {empty, nullptr, false, nullptr, {}});
    EXPECT_FALSE(none.inputs);
    EXPECT_FALSE(none.conversionError.empty());
}

TEST(FontFormat, TheOutputsExtensionPicksTheFormat) {
    // Only the last extension counts, in either case, and a dot in a directory name does not. A
    // path with another extension or none falls back to FNT v1.
    for (const char* path : {"a.fnt", "dir.d/A.FNT", "font", "a.fnt.bak", "/x/.fnt"}) {
        SCOPED_TRACE(path);
        // Formats are compared by address, so each function must keep returning the same object.
        EXPECT_EQ(&fontFormatFor(path), &fntV1Format());
    }
    EXPECT_EQ(fntV1Format().outputFiles("dir/a.fnt"), std::vector<std::string>{"dir/a.fnt"});
    for (const char* path : {"a.def", "dir.d/A.DEF"})
        EXPECT_EQ(&fontFormatFor(path), &fntV2Format());
    // An FNT v2 font is two files: the .sff stands beside the .def under the same name, and the
    // space in it is kept.
    EXPECT_EQ(fntV2Format().outputFiles("dir.d/my font.def"),
              (std::vector<std::string>{"dir.d/my font.def", "dir.d/my font.sff"}));
}

// Built whole or streamed (head, picture, tail), an FNT v1 font is the same bytes.
TEST(FontFormat, FntV1BuiltWholeIsItsHeadPictureAndTail) {
    const Bytes picture = *encodePcx(test::makeStrip(2, 6, 4));
    const FontProperties properties{4, 5, 1, 0, 32, 0, 0};
    const std::vector<GlyphEntry> glyphs{{'A', 0, 6}, {';', 7, 6}};
    const FontContent content{properties, glyphs, nullptr, picture, {}};
    const FontFiles built = fntV1Format().buildFiles(content);
    ASSERT_TRUE(built.ok()) << built.error;
    const auto* files = &built.files;
    ASSERT_EQ(files->size(), 1u);
    // The expected file is put together from the writer's own parts, the properties first and then
    // one map line for each glyph, so that buildFiles is checked against something other than
    // itself.
    TextBlock text = FntWriter::buildTextBlock(properties);
    for (const GlyphEntry& glyph : glyphs) text.append(FntWriter::renderMapLine(glyph));
    EXPECT_EQ(files->front(), *FntWriter::writeFnt(picture, text));

    const EmbeddedPictureLayout* layout = fntV1Format().embeddedPicture();
    ASSERT_TRUE(layout);
    // The tail comes first because the head needs its size as well as the picture's. In the file
    // the order is head, picture, tail.
    const std::string tail = layout->tail(content);
    Bytes streamed = *layout->head(picture.size(), tail.size());
    streamed.insert(streamed.end(), picture.begin(), picture.end());
    streamed.insert(streamed.end(), tail.begin(), tail.end());
    EXPECT_EQ(streamed, files->front());
    EXPECT_TRUE(fntV1Format().load(std::vector<Bytes>{streamed}).font);

    // The header's 32-bit sizes bound what it carries.
    EXPECT_EQ(layout->largestPicture(100), 0xFFFFFFFFu - 64 - 100);
    // Only sizes are passed, so the limit near 4 GiB is tried without such a picture in memory.
    // For a tail of 100 bytes, 4294967131 is the last size accepted, and one byte more gets no
    // head.
    EXPECT_TRUE(layout->head(layout->largestPicture(100), 100));
    EXPECT_FALSE(layout->head(layout->largestPicture(100) + 1, 100));
}

// A .def output: the symbols are code points, any picture the loader reads makes sprites (no
// engine-ready PCX needed), and the warnings name symbols by character.
TEST(RunPreparation, AnFntV2RunTakesCodePointsAndAnyPicture) {
    struct Case {
        const char* what;
        const char* symbols;
        std::u32string stored;
        // Parts only, looked up inside the full warnings; their number and order must match.
        std::vector<std::string> warnings;  // parts of the warnings, in order
        const char* refusal = "";
    };
    const std::vector<Case> cases{
        {"letters of several scripts", "A\u00C9\u0416", U"A\u00C9\u0416", {}},
        {"a repeated symbol and a control character",
         "\u00C9\u00C9\u0007",
         U"\u00C9\u00C9\u0007",
         {"symbol \"\u00C9\" (U+00C9) is mapped 2 times (glyphs 1, 2)",
          "symbol (U+0007) is a control character"}},
        {"more symbols than glyphs",
         "ABCD",
         U"ABCD",
         {"3 glyphs, 4 symbols: 1 symbol without a glyph, the first is symbol 4 \"D\" (U+0044)"}},
        {"a symbol the engines cannot look up",
         "A\U0001F600",
         U"",
         {},
         "(U+1F600) is above U+7FFF"},
    };
    // Three glyphs of a true-colour picture, which an FNT v1 font would refuse unconverted.
    RasterImage strip = *RasterImage::create(7, 2, PixelFormat::rgb24);
    // Even columns are magenta, which leaves glyphs one pixel wide at columns 1, 3 and 5, with
    // reds of 40, 120 and 200.
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 7; ++x) {
            std::uint8_t* px = strip.row(y) + 3 * x;
            if (x % 2 == 0)
                px[0] = 255, px[1] = 0, px[2] = 255;
            else
                px[0] = static_cast<std::uint8_t>(40 * x), px[1] = 9, px[2] = 99;
        }
    const auto picture = std::make_shared<const RasterImage>(strip);
    // Bytes that are no PCX at all. The run must neither refuse them nor give advice, because FNT
    // v2 takes its sprites from the decoded picture.
    const auto bytes = std::make_shared<const Bytes>(Bytes{'n', 'o', 't', ' ', 'p', 'c', 'x'});
    for (const Case& c : cases) {
        RunRequest r = request("strip.png", c.symbols);
        r.outputPath = "font.def";
        r.fontProperties.sizeWidth = 2;
        r.fontProperties.colors = 255;
        const PreparedRun prepared = prepareRun(r, {picture, bytes, false, nullptr, {}});
        // A case that names a refusal ends here, as it has no inputs to look into.
        if (*c.refusal) {
            EXPECT_FALSE(prepared.inputs) << c.what;
            EXPECT_NE(prepared.refusal.find(c.refusal), std::string::npos) << prepared.refusal;
            continue;
        }
        ASSERT_TRUE(prepared.inputs) << c.what << prepared.refusal;
        const GenerationInputs& in = *prepared.inputs;
        EXPECT_EQ(in.format, &fntV2Format()) << c.what;
        // The symbols stay as typed, repeats and control characters included; those bring warnings
        // but are not removed.
        EXPECT_EQ(in.symbols, c.stored) << c.what;
        EXPECT_EQ(in.pictureRefusal, "") << c.what;
        EXPECT_EQ(in.pictureAdvice, "") << c.what;
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(in.warnings.size(), c.warnings.size())
            << c.what << ": " << ::testing::PrintToString(in.warnings);
        for (std::size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_NE(in.warnings[i].find(c.warnings[i]), std::string::npos) << in.warnings[i];

        // The font these inputs make, loaded in memory as a preview would.
        const std::vector<GlyphEntry> glyphs = scanGlyphs(strip, in.symbols, test::kMagenta);
        // Loads the font straight from the prepared inputs with no file written, which shows that
        // inputs that come with warnings still make a usable font.
        const FontLoad load =
            loadInMemory(fntV2Format(), {in.fontProperties, glyphs, &strip, {}, in.outputPath});
        ASSERT_TRUE(load.fontV2) << c.what << load.error;
        // Looks the first symbol up by its code point. It stands for column 1 of the strip, hence
        // the width of 1, and the depth of 32 shows that the colours were not reduced to a
        // palette.
        const EngineGlyphV2* first = load.fontV2->glyph(0, static_cast<std::int32_t>(c.stored[0]));
        ASSERT_TRUE(first) << c.what;
        EXPECT_EQ(first->width, 1);
        EXPECT_EQ(first->colorDepth, 32) << "true colour stays true colour";
    }
}

}  // namespace
}  // namespace tessivane
