/*
 * Starts from inputs that raise no warning, lets each case spoil them, and compares the complete
 * list that generationWarnings returns, wording and order included. Before each test the fixture
 * writes a small strip to a temporary directory, and inputs() hands out that file's path together
 * with the same picture in memory. Cases needing another picture go through usePicture, which
 * replaces both, because some causes show in the pixels and others only in how the file is
 * encoded. A separate test checks just one warning, for a 1-bit picture that decodes all black.
 */
#include "fontgen/generation_warnings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "tests/support/font_bytes.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

constexpr SplitColor kMagenta = makeSplitColor(255, 0, 255);

// 13 x 5: magenta (index 2) separators at columns 0, 4, 7 and 12, so glyphs at 1 (3 wide),
// 5 (2 wide) and 8 (4 wide), their pixels white (1) on black (0).
RasterImage strip() {
    auto image = RasterImage::create(13, 5, PixelFormat::indexed8);
    image->palette()[1] = {255, 255, 255};
    image->palette()[2] = {255, 0, 255};
    for (std::int32_t y = 0; y < 5; ++y) {
        // A separator must have the split colour in every row, so these columns are filled from
        // top to bottom. Columns such as 1 and 3 keep index 0 and still belong to a glyph, since
        // black differs from magenta too.
        for (int x : {0, 4, 7, 12}) image->row(y)[x] = 2;
        for (int x : {2, 5, 9}) image->row(y)[x] = 1;
    }
    // `*image` is not the name of a local variable, so a plain return would copy the picture; the
    // explicit move avoids that.
    return std::move(*image);
}

// Inputs on the strip, its picture file written as this program writes PCX files.
class GenerationWarnings : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no case is judged without
        // its strip file.
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(writePcxFile(strip(), dir.file("strip.pcx")));
    }
    // The baseline must stay free of causes of its own: three symbols for the strip's three
    // glyphs, a split colour that occurs in it and a Size width above 0. Otherwise its warnings
    // would turn up in the expected list of every case.
    GenerationInputs inputs(const std::string& symbols = "A;C") const {
        GenerationInputs in;
        in.symbols = bytesAsSymbols(symbols);
        in.picture = HeldPicture{std::make_shared<const RasterImage>(strip()), {}, {}};
        in.imagePath = dir.file("strip.pcx");
        in.splitColor = kMagenta;
        in.fontProperties.sizeWidth = 4;
        in.fontProperties.sizeHeight = 5;
        return in;
    }
    // A picture file of these bytes in place of the strip, decoded as the preview decodes it.
    void usePicture(GenerationInputs& in, const test::FontBytes& bytes) const {
        test::writeBytes(dir.file("other.pcx"), bytes);
        in.imagePath = dir.file("other.pcx");
        // A picture that does not decode becomes an empty one here instead of stopping the test,
        // so the mistake shows up as a wrong list of warnings.
        in.picture = HeldPicture{
            std::make_shared<const RasterImage>(decodePcx(bytes).value_or(RasterImage{})), {}, {}};
    }
    test::TempDir dir;
};

TEST_F(GenerationWarnings, EachCauseGivesItsWarningAndAGoodRunNone) {
    // `change` edits a fresh set of good inputs, and `warnings` is the entire list expected
    // afterwards, in order; an empty list means that nothing may be reported.
    struct Case {
        const char* cause;
        std::function<void(GenerationInputs&)> change;
        std::vector<std::string> warnings;
    };
    // Made by an encoder that lets runs go on into the next line: the engine draws it otherwise.
    const test::FontBytes crossing =
        test::pcxBlock(test::PcxBlock().size(5, 3).data({0xC7, 1, 2, 2, 2, 3, 3, 3, 3, 3}));
    const Case cases[] = {
        {"nothing amiss", [](GenerationInputs&) {}, {}},
        {"a split colour the picture lacks",
         [](GenerationInputs& in) { in.splitColor = makeSplitColor(1, 2, 3); },
         {"the split colour #010203 never occurs in the picture, so the whole picture becomes one "
          "glyph",
          "1 glyph, 3 symbols: 2 symbols without a glyph, the first is symbol 2 (\";\")"}},
        {"no symbols",
         [](GenerationInputs& in) { in.symbols = U""; },
         {"no symbols were given, so the font maps no glyph"}},
        {"glyphs left over",
         [](GenerationInputs& in) { in.symbols = U"A"; },
         {"3 glyphs, 1 symbol: 2 glyphs without a symbol, the first at column 5"}},
        {"symbols left over",
         [](GenerationInputs& in) { in.symbols = U"ABCDE"; },
         {"3 glyphs, 5 symbols: 2 symbols without a glyph, the first is symbol 4 (\"D\")"}},
        {"a Size width of 0",
         [](GenerationInputs& in) { in.fontProperties.sizeWidth = 0; },
         {"the Size width is 0; engines use it for the width of the space"}},
        {"an empty Size width",
         [](GenerationInputs& in) { in.fontProperties.sizeWidth = std::nullopt; },
         {"the Size width is empty; engines use it for the width of the space"}},
        {"a picture of 24-bit colour",
         [&](GenerationInputs& in) {
             // No pixel of this picture is magenta, so one wrong format yields three warnings: the
             // missing split colour, the two symbols left over once the whole width is a single
             // glyph, and the format itself.
             auto rgb = RasterImage::create(13, 5, PixelFormat::rgb24);
             usePicture(in, *encodePcx(*rgb));
         },
         {"the split colour #FF00FF never occurs in the picture, so the whole picture becomes one "
          "glyph",
          "1 glyph, 3 symbols: 2 symbols without a glyph, the first is symbol 2 (\";\")",
          "the picture is not an 8-bit PCX in one plane with a 256-colour palette; engines read "
          "only those from a font"}},
        {"runs that cross line ends",
         [&](GenerationInputs& in) {
             // 0xC7 is a run of 7, two more than a line holds, and 7 + 3 + 5 values fill the 15
             // pixels. Decoded straight on, the second row is 1 1 2 2 2; with the two surplus
             // pixels dropped it would be 2 2 2 3 3, which differs in 4 places, and the last row
             // would lack 2 pixels, giving the 6 in the warning.
             usePicture(in, crossing);
             in.splitColor = makeSplitColor(3, 252, 7);  // index 3, as in every row but the first
             // The first row holds only index 1, so no column is wholly of index 3 and the picture
             // is one glyph. One symbol matches it and keeps the pairing warning out of the list.
             in.symbols = U"A";
         },
         {"the picture's runs cross line ends: the engine draws 6 of 15 pixels differently"}},
        {"two glyphs touching",
         [&](GenerationInputs& in) {
             // Separators at 0, 4, 8, 17 and 21: glyphs 3, 3, 8 and 3 wide.
             auto touching = RasterImage::create(22, 5, PixelFormat::indexed8);
             touching->palette()[2] = {255, 0, 255};
             for (std::int32_t y = 0; y < 5; ++y)
                 for (int x : {0, 4, 8, 17, 21}) touching->row(y)[x] = 2;
             usePicture(in, *encodePcx(*touching));
             // Four symbols for four glyphs, so that the wide third one is the only thing to
             // report.
             in.symbols = U"ABCD";
         },
         {"glyph 3, at column 9, 8 pixels wide, is much wider than most (3): two glyphs "
          "touching? A column of the split colour between them parts them"}},
        {"symbols no text can draw",
         [](GenerationInputs& in) { in.symbols = U"\x80;\x85"; },
         {"symbols 0x80 (\xE2\x82\xAC), 0x85 (\xE2\x80\xA6) can never be drawn from text: Ikemen "
          "GO looks each character of a text up by its Unicode code point, and U+0080 to U+009F "
          "are control codes, not the characters these bytes stand for in windows-1252"}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that no change carries over into the next one.
        GenerationInputs in = inputs();
        c.change(in);
        EXPECT_EQ(generationWarnings(in), c.warnings) << c.cause;
    }
}

// Pillow writes 1-bit PCX files with an all-zero palette in the header, which decode all black.
TEST_F(GenerationWarnings, AOneBitPictureWithABlackPaletteIsNamed) {
    GenerationInputs in = inputs();
    usePicture(in, test::pcxBlock(test::PcxBlock().size(16, 2).bits(1).lineBytes(2).data(
                       {0x0F, 0xF0, 0x0F, 0xF0})));
    in.splitColor = 0;
    const auto warnings = generationWarnings(in);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[warnings.size() - 2],
              "the picture is a 1-bit PCX whose palette is all black (as Pillow writes them), so "
              "it decodes all black and no glyph stands out from the split colour");
}

}  // namespace
}  // namespace tessivane
