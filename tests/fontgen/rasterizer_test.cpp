// The rasterizer: strips whose cells hold the glyphs FreeType draws, and faces found and refused.
#include "fontgen/rasterizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "fontgen/face_lookup.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "tests/support/face_drawing.h"

namespace tessivane::test {
namespace {

// Reads a whole file as raw bytes. A file that cannot be opened yields an empty vector and no
// failure here, which the table of unopenable faces below relies on when the font is not
// installed.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Failing to open is only a non-fatal expectation here, since ASSERT macros cannot be used in a
// function that returns a value. The result may therefore be null, and callers assert on it before
// they use it.
std::unique_ptr<FontFace> open(const std::string& path) {
    FaceOpening opened = openFace(fileBytes(path));
    EXPECT_TRUE(opened.face) << opened.error;
    return std::move(opened.face);
}

const char* modeName(RasterMode mode) {
    return mode == RasterMode::mono ? "mono" : mode == RasterMode::gray ? "gray" : "color";
}

// The coverage a strip pixel stands for: 0 or 255 in mono, the ramp level scaled back in gray,
// the alpha in color. The colour must be the glyph colour's share of it.
int coverageAt(const RasterImage& strip, RasterMode mode, std::int32_t x, std::int32_t y) {
    // A colour strip holds four bytes a pixel with the alpha last, so pixel x has its alpha at 4 *
    // x + 3; the palette modes hold one index byte a pixel.
    if (mode == RasterMode::color) return strip.row(y)[4 * x + 3];
    const std::uint8_t index = strip.row(y)[x];
    // Index 0 is the background, which counts as no coverage whatever colour the palette gives it.
    if (index == 0) return 0;
    return redOf(strip.pixelColor(x, y));  // white glyphs over black: red is the level
}

// Walks the strip cell by cell in step with a reference drawing of the same face. x0 is the left
// edge of the current cell and moves on by the cell's width plus one split column, so one cell of
// the wrong width also throws off the checks of those after it.
TEST(Rasterizer, EveryCellHoldsTheGlyphFreeTypeDrawsOnOneBaselineWithASplitColumnAfterIt) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    auto face = open(kDejaVuSans);
    ASSERT_TRUE(face);
    for (const int size : {8, 12, 24}) {
        const FreeTypeFace reference(kDejaVuSans, size);
        ASSERT_TRUE(reference.ok());
        for (const RasterMode mode : {RasterMode::mono, RasterMode::gray, RasterMode::color}) {
            SCOPED_TRACE(std::to_string(size) + " pixels, " + modeName(mode));
            RasterOptions options;
            options.pixelSize = size;
            options.mode = mode;
            const RasterResult drawn = face->rasterize(printableAscii(), options);
            ASSERT_TRUE(drawn.strip) << drawn.error;
            const RasterStrip& s = *drawn.strip;
            EXPECT_EQ(s.symbols, printableAscii());
            // The second argument asks the reference for its mono drawing. It has to follow the
            // strip's mode, as the coverages are compared pixel by pixel further down.
            EXPECT_EQ(s.spaceAdvance, reference.glyph(U' ', mode == RasterMode::mono).advance);
            // With neither outline nor shadow the cells are not widened, so there is nothing for
            // the spacing to take back.
            EXPECT_EQ(s.spacingX(), 0);
            const RasterImage& strip = s.strip;
            // Fatal because the loops below take rows and the baseline from this height: it must
            // be the ascent plus the descent, with the baseline one ascent below the top.
            ASSERT_EQ(strip.height(), reference.ascent() + reference.descent());
            EXPECT_EQ(s.baseline, reference.ascent());

            int x0 = 0;
            for (const char32_t symbol : printableAscii()) {
                const DrawnGlyph g = reference.glyph(symbol, mode == RasterMode::mono);
                const int width = cellWidth(g);
                ASSERT_LE(x0 + width, strip.width());
                // The pen position in strip coordinates. cellLeft is where the cell starts
                // relative to the pen: for a cell starting at x0 = 20 with cellLeft -1, the pen
                // stands at 21, and a glyph whose left is -1 has its first column at 20.
                const int penX = x0 - cellLeft(g);
                int wrong = 0;
                for (int y = 0; y < strip.height(); ++y) {
                    for (int x = x0; x < x0 + width; ++x) {
                        // A split-coloured pixel inside a cell would read as the end of the glyph
                        // and cut it in two.
                        ASSERT_NE(strip.pixelColor(x, y), s.splitColor) << "inside the cell";
                        const int gx = x - penX - g.left;
                        // The glyph's top counts upwards from the baseline while strip rows count
                        // downwards. With a baseline of 10 and a top of 8, bitmap row 0 lies on
                        // strip row 2.
                        const int gy = y - (s.baseline - g.top);
                        // Cell pixels outside the glyph's bitmap must be blank, so they are
                        // compared with coverage 0 and not skipped.
                        const int want =
                            gx >= 0 && gy >= 0 && gx < g.width && gy < g.rows ? g.at(gx, gy) : 0;
                        const int got = coverageAt(strip, mode, x, y);
                        // The gray ramp has 254 levels for 256 coverages.
                        if (std::abs(got - want) > (mode == RasterMode::gray ? 1 : 0)) ++wrong;
                        // Wherever the alpha is above 0 the colour must be the full glyph colour,
                        // here white. Coverage goes into the alpha alone and does not darken the
                        // edges.
                        if (mode == RasterMode::color && got > 0) {
                            EXPECT_EQ(strip.pixelColor(x, y), makeSplitColor(255, 255, 255));
                        }
                    }
                    EXPECT_EQ(strip.pixelColor(x0 + width, y), s.splitColor) << "split column";
                }
                // Unlike pixels are counted and reported once a cell, so a misplaced glyph gives
                // one message instead of hundreds.
                EXPECT_EQ(wrong, 0)
                    << "pixels unlike FreeType's in the cell of " << symbolName(symbol);
                x0 += width + 1;
            }
            // The strip ends right after the last split column, and the first cell began at column
            // 0 with no split column before it.
            EXPECT_EQ(x0, strip.width());
        }
    }
}

// Compares in two ways: each pixel inside the glyph's bitmap must match, and the count of set
// pixels in the cell must equal the count in the glyph. The count finds what the first comparison
// cannot see, namely stray pixels outside the bitmap and glyph pixels cut off by the cell's edge.
TEST(Rasterizer, APixelFontKeepsEveryPixelOfItsGlyphsInMono) {
    if (auto why = missingFace(kPixelFont, "xfonts-base")) GTEST_SKIP() << *why;
    auto face = open(kPixelFont);
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->scalable());
    const FreeTypeFace reference(kPixelFont, kPixelFontSize);
    RasterOptions options;
    options.pixelSize = kPixelFontSize;
    const RasterResult drawn = face->rasterize(printableAscii(), options);
    ASSERT_TRUE(drawn.strip) << drawn.error;
    const RasterImage& strip = drawn.strip->strip;
    int x0 = 0;
    for (const char32_t symbol : printableAscii()) {
        const DrawnGlyph g = reference.glyph(symbol, true);
        long inGlyph = 0;
        long inCell = 0;
        for (const std::uint8_t c : g.coverage) inGlyph += c != 0;
        for (int y = 0; y < strip.height(); ++y) {
            for (int x = x0; x < x0 + cellWidth(g); ++x) {
                // The column within the bitmap, with the pen at x0 - cellLeft(g): the same mapping
                // as in the test above, written out in one step.
                const int gx = x - x0 + cellLeft(g) - g.left;
                const int gy = y - (drawn.strip->baseline - g.top);
                const bool set = strip.row(y)[x] != 0;
                inCell += set;
                if (gx >= 0 && gy >= 0 && gx < g.width && gy < g.rows) {
                    EXPECT_EQ(set, g.at(gx, gy) != 0)
                        << symbolName(symbol) << " at " << gx << "," << gy;
                }
            }
        }
        EXPECT_EQ(inCell, inGlyph) << symbolName(symbol);
        x0 += cellWidth(g) + 1;
    }

    // A bitmap face has no outlines to scale, so a size one pixel off must be refused with the
    // size that would work, not drawn at the nearest one.
    options.pixelSize = kPixelFontSize + 1;
    const RasterResult other = face->rasterize(U"a", options);
    EXPECT_FALSE(other.strip);
    EXPECT_EQ(other.error, "a bitmap face drawn only at 13 pixels, not at 14");
}

// Palette strips against the engine's palette banks: the glyphs' entries lie in the top bank, every
// bank begins as a copy of it, and the split colour takes an entry no bank recolours.
TEST(Rasterizer, TheGlyphsFillOneBankAndTheSplitColourLiesOutsideEveryBank) {
    // The expected palette counts down from entry 255. With a bank of 32, the top bank is entries
    // 224 to 255, the next one 192 to 223, and so on for the number of banks; the split entry must
    // lie below the lowest of them.
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    auto face = open(kDejaVuSans);
    ASSERT_TRUE(face);
    struct Case {
        int colors;
        int outline;
        bool shadow;
        RasterMode mode = RasterMode::gray;
    };
    for (const Case c :
         {Case{255, 0, false}, Case{255, 1, true}, Case{16, 0, false}, Case{16, 2, true},
          Case{100, 1, false}, Case{240, 0, true}, Case{16, 1, true, RasterMode::mono},
          Case{64, 0, false, RasterMode::mono}}) {
        SCOPED_TRACE("Colors " + std::to_string(c.colors) + ", outline " +
                     std::to_string(c.outline) + (c.shadow ? ", shadow, " : ", ") +
                     modeName(c.mode));
        RasterOptions options;
        options.pixelSize = 24;
        options.mode = c.mode;
        options.colors = c.colors;
        options.color = makeSplitColor(255, 200, 0);
        options.outline = c.outline;
        options.outlineColor = makeSplitColor(0, 0, 128);
        options.shadow = c.shadow;
        // The offsets are set even where the shadow is off, so those cases also draw with offsets
        // that should not matter.
        options.shadowX = options.shadowY = 2;
        options.shadowColor = makeSplitColor(64, 64, 64);
        const RasterResult drawn = face->rasterize(U"@Wag", options);
        ASSERT_TRUE(drawn.strip) << drawn.error;
        const RasterImage& strip = drawn.strip->strip;
        const int bank = paletteBankSize(c.colors);
        const int banks = paletteBankCount(c.colors);
        // The indices the strip's pixels use, sorted by whether the pixel shows the split colour.
        // Sets drop the repeats and keep the lowest index first, which the bound on the top bank
        // needs.
        std::set<int> glyphEntries;
        std::set<int> splitEntries;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x) {
                const int index = strip.row(y)[x];
                (strip.pixelColor(x, y) == drawn.strip->splitColor ? splitEntries : glyphEntries)
                    .insert(index);
            }
        // One entry must serve all split columns. The assertion also guards the dereference of
        // begin() on the next line.
        ASSERT_EQ(splitEntries.size(), 1u);
        const int split = *splitEntries.begin();
        // Entry 0 is the background, which lies outside the top bank and would fail the bound
        // below.
        glyphEntries.erase(0);
        ASSERT_FALSE(glyphEntries.empty());
        EXPECT_GE(*glyphEntries.begin(), 256 - bank) << "glyph entries in the top bank";
        EXPECT_EQ(glyphEntries.count(split), 0u);
        // Checked only where there is more than one bank; with a single bank it is enough that no
        // glyph pixel uses the split entry.
        if (banks > 1) {
            EXPECT_LT(split, 256 - bank * banks) << "the split entry in no bank";
        }
        // The ramp uses most of its levels on a large glyph, and ends in the glyph colour.
        if (c.mode == RasterMode::gray) {
            EXPECT_GT(static_cast<int>(glyphEntries.size()), bank / 2);
        }
        // The last entry is the glyph colour at full strength, in mono as well as in gray.
        EXPECT_EQ(strip.palette()[255], (Rgb{255, 200, 0}));
        // Bank b starts at 256 - bank * (b + 1). With a bank of 32, b = 1 compares entries 192 to
        // 223 with the top bank's 224 to 255, one by one.
        for (int b = 1; b < banks; ++b)
            for (int i = 0; i < bank; ++i)
                ASSERT_EQ(strip.palette()[static_cast<std::size_t>(256 - bank * (b + 1) + i)],
                          strip.palette()[static_cast<std::size_t>(256 - bank + i)]);
        // No other entry may look like the split colour, not even one the strip leaves unused,
        // because splitting goes by colour: two entries of the same colour could not be told
        // apart.
        for (std::size_t i = 0; i < 256; ++i) {
            if (static_cast<int>(i) == split) continue;
            const Rgb& p = strip.palette()[i];
            EXPECT_NE(makeSplitColor(p.red, p.green, p.blue), drawn.strip->splitColor) << i;
        }
    }
}

// The expected widening follows from the outline o and the shadow offset dx: max(o, o - dx) on the
// left and max(o, o + dx) on the right, as the shadow is cast by the outlined glyph. Outline 2
// with dx 3 gives 2 and 5; no outline with dx -2 gives 2 and 0.
TEST(Rasterizer, AnOutlineAndAShadowWidenEveryCellAndTheSpacingTakesTheWideningBack) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    auto face = open(kDejaVuSans);
    ASSERT_TRUE(face);
    const FreeTypeFace reference(kDejaVuSans, 24);
    struct Case {
        int outline;
        int dx;
        int dy;
        int left;
        int right;
    };
    for (const Case c : {Case{2, 3, 1, 2, 5}, Case{0, -2, 2, 2, 0}, Case{1, 0, 0, 1, 1}}) {
        SCOPED_TRACE("outline " + std::to_string(c.outline) + ", shadow " + std::to_string(c.dx) +
                     "," + std::to_string(c.dy));
        RasterOptions options;
        options.pixelSize = 24;
        options.outline = c.outline;
        options.outlineColor = makeSplitColor(0, 0, 255);
        options.shadow = c.dx != 0 || c.dy != 0;
        options.shadowX = c.dx;
        options.shadowY = c.dy;
        options.shadowColor = makeSplitColor(0, 255, 0);
        const RasterResult drawn = face->rasterize(U"HI o", options);
        ASSERT_TRUE(drawn.strip) << drawn.error;
        const RasterStrip& s = *drawn.strip;
        EXPECT_EQ(s.extraLeft, c.left);
        EXPECT_EQ(s.extraRight, c.right);
        // The spacing is the negative of the whole widening. With 2 and 5 it is -7, so a cell 7
        // pixels wider still moves the pen by the glyph's own advance.
        EXPECT_EQ(s.spacingX(), -(c.left + c.right));
        // The size's width is the space's advance plus the same widening, so adding the negative
        // spacing brings the space back to its own advance as well.
        EXPECT_EQ(s.sizeWidth(), reference.glyph(U' ', true).advance + c.left + c.right);
        EXPECT_TRUE(s.notes.empty()) << s.notes.front();
        int x0 = 0;
        std::set<SplitColor> colors;
        for (const char32_t symbol : std::u32string(U"HI o")) {
            // Cells are expected to be the advance plus the widening, without cellWidth. That fits
            // these four symbols; the split column check below fails at once for a symbol whose
            // cell is wider than that.
            const int width = reference.glyph(symbol, true).advance + c.left + c.right;
            for (int y = 0; y < s.strip.height(); ++y) {
                for (int x = x0; x < x0 + width; ++x)
                    if (s.strip.row(y)[x] != 0) colors.insert(s.strip.pixelColor(x, y));
                ASSERT_EQ(s.strip.pixelColor(x0 + width, y), s.splitColor) << symbolName(symbol);
            }
            x0 += width + 1;
        }
        EXPECT_EQ(x0, s.strip.width());
        // The sets must be equal, so a blended shade fails the test as surely as a missing outline
        // or shadow. The third case has a zero offset, hence no shadow and no green.
        std::set<SplitColor> want{makeSplitColor(255, 255, 255)};
        if (c.outline) want.insert(makeSplitColor(0, 0, 255));
        if (options.shadow) want.insert(makeSplitColor(0, 255, 0));
        EXPECT_EQ(colors, want);
    }
}

TEST(Rasterizer, SymbolsTheFaceLacksAreNamedEachOrLeftOut) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    auto face = open(kDejaVuSans);
    ASSERT_TRUE(face);
    RasterOptions options;
    options.pixelSize = 12;
    // Two private-use code points the face lacks, and a "b" given twice, so that missing and
    // repeated symbols are handled in one call.
    const std::u32string symbols = U"a\uE000bb\U0010FFFDc";
    const RasterResult failed = face->rasterize(symbols, options);
    EXPECT_FALSE(failed.strip);
    EXPECT_EQ(failed.error, "the face has no glyph for U+E000 '\uE000', U+10FFFD '\U0010FFFD'");

    // The missing symbols now move to skipped in their order, the second "b" is dropped with a
    // note, and "abc" is drawn.
    options.skipMissing = true;
    const RasterResult kept = face->rasterize(symbols, options);
    ASSERT_TRUE(kept.strip) << kept.error;
    EXPECT_EQ(kept.strip->symbols, U"abc");
    EXPECT_EQ(kept.strip->skipped, U"\uE000\U0010FFFD");
    ASSERT_EQ(kept.strip->notes.size(), 1u);
    EXPECT_EQ(kept.strip->notes[0], "repeated in the symbols, drawn once: U+0062 'b'");
    // Leaving out missing symbols does not allow an empty strip: with nothing left to draw, the
    // call still fails with its own message.
    const RasterResult none = face->rasterize(U"\uE000", options);
    EXPECT_EQ(none.error, "the face has a glyph for none of the symbols");
}

TEST(Rasterizer, OptionsBeyondTheirBoundsAreRefused) {
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    auto face = open(kDejaVuSans);
    ASSERT_TRUE(face);
    // Each case changes the default options through set, a plain function pointer that a lambda
    // without captures converts to. Size 1025, outline 65 and offset -257 each lie one past their
    // limit.
    struct Case {
        const char* name;
        void (*set)(RasterOptions&);
        const char* error;
    };
    const Case cases[] = {
        {"size 0", [](RasterOptions& o) { o.pixelSize = 0; }, "the pixel size must be 1 to 1024"},
        {"size 1025", [](RasterOptions& o) { o.pixelSize = 1025; },
         "the pixel size must be 1 to 1024"},
        {"outline 65", [](RasterOptions& o) { o.outline = 65; },
         "the outline must be 0 to 64 pixels"},
        {"shadow far", [](RasterOptions& o) { o.shadow = true, o.shadowY = -257; },
         "the shadow may lie at most 256 pixels away"},
        {"colors 0", [](RasterOptions& o) { o.mode = RasterMode::gray, o.colors = 0; },
         "Colors must be 1 to 255 for a palette strip"},
    };
    for (const Case& c : cases) {
        RasterOptions options;
        c.set(options);
        const RasterResult drawn = face->rasterize(U"a", options);
        EXPECT_FALSE(drawn.strip) << c.name;
        EXPECT_EQ(drawn.error, c.error) << c.name;
    }
    // A strip wider than a picture may be is refused before it is drawn.
    RasterOptions options;
    // 559 code points, 0x21 to 0x24F, at the largest size: an average cell of about 118 pixels is
    // already enough to pass 65535. Missing symbols are skipped so that they do not end the call
    // with a different error first.
    options.pixelSize = 1024;
    options.skipMissing = true;
    std::u32string many;
    for (char32_t c = 0x21; c < 0x250; ++c) many.push_back(c);
    const RasterResult wide = face->rasterize(many, options);
    EXPECT_FALSE(wide.strip);
    EXPECT_EQ(wide.error, "the strip would be wider than 65535 pixels");
}

TEST(Rasterizer, AFaceThatCannotBeOpenedIsNamedWithFreeTypesReason) {
    std::vector<std::uint8_t> cut;
    // Without the font installed, cut stays empty and its case is passed over below, so the rest
    // of the test still runs. Otherwise it holds the first 3000 bytes of a real face.
    if (!missingFace(kDejaVuSans, "fonts-dejavu-core")) {
        cut = fileBytes(kDejaVuSans);
        cut.resize(3000);
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int64_t index;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, 0},
        {"cut short", cut, 0},
        {"no such face", fileBytes(kDejaVuSans), 3},
        {"negative face", fileBytes(kDejaVuSans), -1},
    };
    for (const Case& c : cases) {
        // An empty vector under any name but "nothing" means that the font could not be read;
        // running it would only repeat the empty-file case.
        if (c.bytes.empty() && std::string(c.name) != "nothing") continue;
        const FaceOpening opened = openFace(c.bytes, c.index);
        EXPECT_FALSE(opened.face) << c.name;
        // The wording for these faces is left open and only some reason is required; the exact
        // messages are pinned below.
        EXPECT_FALSE(opened.error.empty()) << c.name;
    }
    EXPECT_EQ(openFace({}).error, "an empty file, not a font");
    EXPECT_EQ(openFace(std::vector<std::uint8_t>(4096, 'x')).error, "unknown file format");
    EXPECT_EQ(openFaceFile("/nonexistent/face.ttf").error, "/nonexistent/face.ttf: no such file");
    EXPECT_EQ(openFaceFile("/").error, "/: not a regular file");
    // A code without a text of its own is reported by its number in decimal: 0x7FFF is 32767.
    EXPECT_EQ(freeTypeReason(0x7FFF), "FreeType error 32767");
}

// Found by fuzzing: a face whose glyphs span thousands of pixels at 11 asked for a strip of
// 74 million pixels, which took seconds to draw.
TEST(Rasterizer, AFaceWhoseGlyphsSpanManyTimesTheSizeIsRefusedAsDamaged) {
    // The limit at this size is 16 * 11 = 176 pixels and the glyph spans 12218. The space is the
    // first symbol, so it is the one named, and the refusal must be the same in all three modes.
    auto face = open(TESSIVANE_FIXTURES "/huge_glyphs.ttf");
    ASSERT_TRUE(face);
    for (const RasterMode mode : {RasterMode::mono, RasterMode::gray, RasterMode::color}) {
        RasterOptions options;
        options.pixelSize = 11;
        options.mode = mode;
        options.skipMissing = true;
        const RasterResult drawn = face->rasterize(U" AB", options);
        EXPECT_FALSE(drawn.strip);
        EXPECT_EQ(drawn.error,
                  "the glyph of U+0020 spans 12218 pixels at 11, more than 16 times "
                  "the size; the face is damaged");
    }
}

// Found by fuzzing: FreeType gives this BDF face's "B" a bitmap of 47 x 40 with no pixels.
TEST(Rasterizer, AGlyphWithASizeButNoPixelsIsDrawnBlank) {
    auto face = open(TESSIVANE_FIXTURES "/bitmap_without_pixels.bdf");
    ASSERT_TRUE(face);
    for (const RasterMode mode : {RasterMode::mono, RasterMode::gray, RasterMode::color}) {
        RasterOptions options;
        options.pixelSize = 8;
        options.mode = mode;
        // An outline grows from set pixels, so a bitmap without any must not get one either,
        // whatever width and height it claims.
        options.outline = 1;
        const RasterResult drawn = face->rasterize(U"B", options);
        ASSERT_TRUE(drawn.strip) << drawn.error;
        const RasterImage& strip = drawn.strip->strip;
        // Stops one column short, because the last column is the split column and not part of the
        // cell.
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x + 1 < strip.width(); ++x)
                ASSERT_EQ(strip.pixelColor(x, y), 0u) << modeName(mode) << " " << x << "," << y;
    }
}

TEST(FaceLookup, AFileIsTakenAsItIsAndAFamilyMustBeOneFontconfigHas) {
    // A name that looks like a font file is handed back unchanged without asking whether the file
    // exists; the upper-case name shows that the extension's case does not matter.
    EXPECT_EQ(findFace("fonts/anything.ttf").path, "fonts/anything.ttf");
    EXPECT_EQ(findFace("Missing.PCF.GZ").path, "Missing.PCF.GZ");
    const FaceLocation none = findFace("No Such Family Of Faces");
    EXPECT_EQ(none.path, "");
    // rfind with position 0 returns 0 only if the message starts with this text, so whatever
    // follows it may vary.
    EXPECT_EQ(none.error.rfind("no face of the family \"No Such Family Of Faces\" is installed", 0),
              0u)
        << none.error;
    // The skip comes only here, so that the checks above, which need no installed font, run
    // everywhere.
    if (auto why = missingFace(kDejaVuSans, "fonts-dejavu-core")) GTEST_SKIP() << *why;
    struct Case {
        const char* name;
        const char* file;
    };
    for (const Case c :
         {Case{"DejaVu Sans", "DejaVuSans.ttf"}, Case{"dejavu sans:bold", "DejaVuSans-Bold.ttf"}}) {
        // Only the file name is compared, since the directory differs between systems. The second
        // name adds a style after a colon and must lead to the bold file.
        const FaceLocation found = findFace(c.name);
        EXPECT_EQ(std::filesystem::path(found.path).filename(), c.file) << c.name << found.error;
    }
}

}  // namespace
}  // namespace tessivane::test
