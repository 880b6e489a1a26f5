/*
 * Draws short texts with fonts built in memory and reads the image back as a string, so that an
 * expected layout can be written as "12.5". The picture from ramp() gives each column its own
 * index, and row() turns that index back into a digit, which shows both where a glyph was placed
 * and which columns it was cut from. draw() joins the steps: read the font text, pair it with the
 * picture, render, read the row. The second test covers palette banks, scale and the messages for
 * images that are refused.
 */
#include "fontgen/engine_render.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

// A picture one row high whose pixel x has index x + 1 (never transparent), in colours
// (index, 0, 0); index 0 is transparent.
EnginePicture ramp(std::int32_t width) {
    // The index is kept in a byte, so the width must stay below 256: at x = 255 the value would
    // wrap to 0, the transparent index.
    EnginePicture p;
    p.width = width;
    p.height = 1;
    for (std::int32_t x = 0; x < width; ++x) p.indexes.push_back(static_cast<std::uint8_t>(x + 1));
    for (int i = 0; i < 256; ++i) p.palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
    return p;
}

// The image's one row as palette indexes (its red), '.' for a transparent pixel.
std::string row(const RenderedText& r) {
    std::string out;
    // The error is returned in angle brackets, so a text that could not be drawn shows its reason
    // in the failed comparison.
    if (!r.image) return "<" + r.error + ">";
    for (std::int32_t x = 0; x < r.image->width; ++x) {
        const std::uint8_t* px = r.image->rgba.data() + 4 * x;
        // Alpha decides first, because a transparent pixel's red means nothing here. Adding the
        // index to '0' gives plain digits up to 9, enough for the eight columns used by default.
        out += px[3] == 0 ? '.' : static_cast<char>('0' + px[0]);
    }
    return out;
}

std::string draw(const std::string& def, const std::string& map, const std::string& text,
                 RenderOptions options = {}, std::int32_t width = 8) {
    // With Colors = 255 there is a single palette bank, so the palette is used as it stands and
    // red still equals the index. The caller's lines follow inside [Def].
    const EngineFont font(readEngineText("[Def]\nColors = 255\n" + def + "\n[Map]\n" + map),
                          ramp(width));
    return row(renderText(font, text, options));
}

TEST(EngineRender, LaysTextOutAsTheEngineDoes) {
    struct Row {
        const char* rule;
        std::string def, map, text;
        std::string drawn;
        bool honourType = false;
    };
    const std::string size = "Size = 2,1";
    // In the first row A takes columns 1 and 2, Spacing adds one empty pixel and B shows column 5.
    // For A, a two-byte character and A again, the dots are 1 for Spacing, 2 for the space, 1 for
    // its Spacing and 1 for the U+FFFD without width, five in all.
    const Row rows[] = {
        {"glyphs side by side, Spacing after each but the last", size + "\nSpacing = 1,0",
         "A 0 2\nB 4 1", "AB", "12.5"},
        {"a space moves the pen by the Size width and draws nothing", size, "A 0 2", "A A",
         "12..12"},
        {"a space in the map is still a space", size, "0x20 0 2\nA 0 2", " A", "..12"},
        {"a character the map lacks is drawn as a space", size, "A 0 2", "AZA", "12..12"},
        {"a character is looked up by its code point", size, "0xE9 0 2\n0x80 4 1",
         "\xC3\xA9\xC2\x80", "125"},
        {"a code page's character for 0x80 is not U+0080", size, "0x80 4 1", "\xE2\x82\xAC", ".."},
        {"a byte that is not UTF-8 is U+FFFD, which the map lacks", size, "0xE9 0 2", "\xE9", ".."},
        {"a code above 0xFF is drawn by its character", size, "0x20AC 5 2", "\xE2\x82\xAC", "67"},
        {"a lacking character of two bytes: a space, then a U+FFFD that moves by Spacing only",
         size + "\nSpacing = 1,0", "A 0 2",
         "A\xC3\xA9"
         "A",
         "12.....12"},
        {"the same with a space alone is one step narrower", size + "\nSpacing = 1,0", "A 0 2",
         "A A", "12....12"},
        {"the bytes after the first are drawn as U+FFFD when the map has it", size,
         "A 0 2\n0xFFFD 4 1", "A\xE2\x82\xAC", "12..55"},
        {"an emoji the map lacks: a space and three U+FFFD", size, "0xFFFD 4 1", "\xF0\x9F\x98\x80",
         "..555"},
        {"a negative Spacing overlaps, the later glyph on top", size + "\nSpacing = -1,0",
         "A 0 3\nB 5 2", "AB", "1267"},
        {"columns beyond the picture are transparent", size, "A 6 4", "A", "78.."},
        {"Ikemen GO takes a fixed font's written numbers", size + "\nType = Fixed", "A 0 1\nB 0 1",
         "AB", "11"},
        {"the readers that honour the type cut a fixed font on its grid", size + "\nType = Fixed",
         "A 0 1\nB 0 1", "AB", "1234", true},
    };
    for (const Row& r : rows) {
        RenderOptions options;
        options.honourType = r.honourType;
        EXPECT_EQ(draw(r.def, r.map, r.text, options), r.drawn) << r.rule;
    }
}

TEST(EngineRender, BanksScaleAndWhatCannotBeDrawn) {
    EnginePicture picture = ramp(8);
    // The picture's first pixel uses the top palette entry, which lies inside the bank, so a
    // change of bank is visible in its colour.
    picture.indexes = {255, 0, 0, 0, 0, 0, 0, 0};
    const EngineFont font(readEngineText("[Def]\nSize = 1,1\nColors = 16\n[Map]\nA 0 1\n"),
                          picture);
    RenderOptions options;
    // Banks are 16 entries wide for Colors = 16, so bank 3 shows entry 255 - 48 = 207 in place of
    // 255.
    options.bank = 3;
    const RenderedText bank = renderText(font, "A", options);
    ASSERT_TRUE(bank.image) << bank.error;
    EXPECT_EQ(bank.image->rgba[0], 255 - 3 * 16) << "the top entry taken from three banks down";

    options = {};
    options.scale = 3;
    // Glyph, space and glyph are three pixels, which scale 3 turns into 9 by 3. Pixel 2 is still
    // the first A, pixel 3 already the space, and row 2 * 9 + 8 is the last pixel of the bottom
    // row.
    const RenderedText big = renderText(font, "A A", options);
    ASSERT_TRUE(big.image) << big.error;
    EXPECT_EQ(big.image->width, 9);
    EXPECT_EQ(big.image->height, 3);
    EXPECT_EQ(big.image->rgba[4 * 2 + 3], 255);
    EXPECT_EQ(big.image->rgba[4 * 3 + 3], 0);
    EXPECT_EQ(big.image->rgba[4 * (2 * 9 + 8) + 3], 255);

    struct Bad {
        std::string text;
        RenderOptions options;
        const char* error;
    };
    // Bank 15 is one past the last valid one and scale 0 is one below the smallest. 1100 letters
    // at scale 64 make an image 70400 pixels wide.
    RenderOptions noBank, zeroScale, huge, tall;
    noBank.bank = 15;
    tall.scale = 32;
    zeroScale.scale = 0;
    huge.scale = kMaxRenderScale;
    const Bad bad[] = {
        {"", {}, "there is no text to draw"},
        {"A", noBank, "the font has 15 palette banks (0 to 14); bank 15 is not one of them"},
        {"A", zeroScale, "the scale must be 1 to 64"},
        {std::string(1100, 'A'), huge, "the image would be 70400 x 64 pixels"},
    };
    for (const Bad& b : bad) {
        const RenderedText r = renderText(font, b.text, b.options);
        EXPECT_FALSE(r.image);
        EXPECT_NE(r.error.find(b.error), std::string::npos) << r.error;
    }
    // Within the sides a picture may have, but more pixels than render draws.
    EnginePicture column;
    // A glyph 2000 pixels high at scale 32 is 64000 high, and 33 letters are 1056 wide, 67584000
    // pixels together. With 32 letters it would be 65536000, still below the limit of 67108864.
    column.width = 1;
    column.height = 2000;
    column.indexes.assign(2000, 1);
    const EngineFont tallFont(readEngineText("[Def]\nSize = 1,1\n[Map]\nA 0 1\n"), column);
    // The font object can be built with this Type; the refusal comes when a text is rendered.
    const EngineFont trueType(readEngineText("[Def]\nSize = 1,1\nType = TrueType\n[Map]\nA 0 1\n"),
                              picture);
    const std::pair<const EngineFont*, Bad> refused[] = {
        {&tallFont,
         {std::string(33, 'A'), tall,
          "the image would be 1056 x 64000 pixels, more than the 67108864 (64 megapixels)"}},
        {&trueType, {"A", {}, "its Type is TrueType, which sends it to Ikemen GO's TrueType"}},
    };
    for (const auto& [f, b] : refused) {
        const RenderedText r = renderText(*f, b.text, b.options);
        EXPECT_FALSE(r.image);
        EXPECT_NE(r.error.find(b.error), std::string::npos) << r.error;
    }
    // Both the glyph and the space are 0 wide, so the pen never moves. The text is not empty, so
    // it gets a message of its own.
    const EngineFont narrow(readEngineText("[Def]\nSize = 0,1\n[Map]\nA 0 0\n"), picture);
    EXPECT_EQ(renderText(narrow, "A A").error,
              "the text draws nothing: the image would be 0 pixels wide");
}

}  // namespace
}  // namespace tessivane
