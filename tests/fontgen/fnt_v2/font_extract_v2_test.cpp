/*
 * Checks extractFontV2 by a round trip: a font is written and loaded, its strip is extracted, a
 * second font is written from that strip, and both must draw the same text alike. The extracted
 * strip marks its glyphs by a split colour, which findGlyphs uses to find them again. One further
 * test starts from a hand-made sprite file, since it needs 8-bit sprites with no palette.
 */
#include "fontgen/fnt_v2/font_extract_v2.h"

#include <gtest/gtest.h>

#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/glyph_scan.h"
#include "tests/fontgen/fnt_v2/sff_builder.h"

namespace tessivane {
namespace {

EngineFontV2 load(const FntV2Files& files) {
    EngineFontV2Load l = loadEngineFontV2(readFontDef(files.def), files.sff);
    EXPECT_TRUE(l.font) << l.error << files.error;
    return std::move(*l.font);
}

// The font made again from its extracted strip draws every text as the font did, in every bank.
void expectSameAfterExtracting(const RasterImage& picture, const std::vector<GlyphEntry>& glyphs,
                               const std::string& symbols, const FontProperties& properties,
                               PixelFormat stripFormat) {
    const EngineFontV2 before = load(FntV2Writer::build(picture, glyphs, symbols, properties, "a"));
    const FontExtractionV2 x = extractFontV2(before);
    ASSERT_TRUE(x.font) << x.error;
    EXPECT_EQ(x.font->strip.pixelFormat(), stripFormat);
    EXPECT_TRUE(x.font->notes.empty());
    std::vector<GlyphEntry> again;
    // Columns differ from the first picture's because the extracted strip has separators; the
    // number of glyphs and their order must hold, as the symbols are paired with them by position.
    for (const GlyphSpan& s : findGlyphs(x.font->strip, x.font->splitColor))
        again.push_back({0, s.x, s.width});
    ASSERT_EQ(again.size(), glyphs.size());
    const EngineFontV2 after =
        load(FntV2Writer::build(x.font->strip, again, x.font->symbols, x.font->properties, "b"));
    // Equal bank lists come first, so the loop below asks both fonts for banks they have.
    ASSERT_EQ(after.banks(), before.banks());
    for (const std::int32_t bank : before.banks()) {
        RenderOptions o;
        o.bank = bank;
        const RenderedText a = renderTextV2(before, symbols, o);
        const RenderedText b = renderTextV2(after, symbols, o);
        ASSERT_TRUE(a.image && b.image);
        EXPECT_EQ(a.image->rgba, b.image->rgba) << "bank " << bank;
    }
}

TEST(FontExtractV2, EightBitFontComesBackAsAnEightBitStrip) {
    RasterImage p = *RasterImage::create(9, 4, PixelFormat::indexed8);
    for (int i = 0; i < 256; ++i)
        p.palette()[i] = {static_cast<std::uint8_t>(i), 3, static_cast<std::uint8_t>(255 - i)};
    // The drawn indices run from 200 up to 200 + 48 + 3 = 251, and every third pixel on a row is
    // transparent. With Colors 48 the font has 255 / 48 = 5 banks to compare.
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 9; ++x)
            p.row(y)[x] = (x + y) % 3 ? static_cast<std::uint8_t>(200 + x * 6 + y) : 0;
    FontProperties props;
    props.sizeWidth = 2;
    props.sizeHeight = 4;
    props.colors = 48;
    expectSameAfterExtracting(p, {{0, 0, 3}, {0, 3, 2}, {0, 5, 4}},
                              "b\xD0\x96"
                              "A",
                              props, PixelFormat::indexed8);
}

TEST(FontExtractV2, TrueColourFontComesBackAsAnRgbaStrip) {
    RasterImage p = *RasterImage::create(5, 3, PixelFormat::rgba32);
    // Fills all four channels, alpha included, over 60 bytes; none of them comes out as 0, so no
    // pixel is fully transparent.
    for (std::size_t i = 0; i < p.bytes().size(); ++i)
        p.bytes()[i] = static_cast<std::uint8_t>(i * 29 + 7);
    FontProperties props;
    props.sizeHeight = 3;
    expectSameAfterExtracting(p, {{0, 0, 2}, {0, 2, 3}}, "\xE3\x81\x82z", props,
                              PixelFormat::rgba32);
}

// Found by fuzzing: 8-bit sprites in a file without palettes, which the engine cannot colour.
TEST(FontExtractV2, EightBitSpritesWithoutAPaletteGiveATransparentStrip) {
    test::SpriteNode a;
    a.number = 'A';
    a.width = 2;
    a.data = {3, 4};
    const EngineFontV2Load l =
        loadEngineFontV2(readFontDef("[Def]\nFile = x.sff"), test::sff2({a}, {}));
    ASSERT_TRUE(l.font) << l.error;
    const FontExtractionV2 x = extractFontV2(*l.font);
    ASSERT_TRUE(x.font) << x.error;
    EXPECT_EQ(x.font->strip.pixelFormat(), PixelFormat::rgba32);
    // Two columns of glyph and one more that is not part of it.
    EXPECT_EQ(x.font->strip.width(), 3);
    EXPECT_EQ(x.font->strip.row(0)[3], 0);  // the glyph's first pixel, transparent
    // The split colour must differ from a transparent pixel, or this glyph would vanish into the
    // separator.
    EXPECT_EQ(findGlyphs(x.font->strip, x.font->splitColor).size(), 1u);
}

}  // namespace
}  // namespace tessivane
