// The sample font is the font Generate writes, as the engine loads it: the same text drawn with
// either gives the same pixels.
#include "fontgen/sample_font.h"

#include <gtest/gtest.h>

#include "fontgen/code_page.h"
#include "fontgen/engine_render.h"
#include "fontgen/glyph_entry.h"
#include "image/picture_loader.h"
#include "tests/support/font_cases.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

// Turns a font case into the inputs SampleFont takes: its symbols, the picture with both its
// pixels and its file bytes, and the properties. The picture must have been read already, because
// its height is taken from it here.
GenerationInputs inputsOf(const test::FontCase& c, const PictureFile& file) {
    GenerationInputs in;
    // The option text is encoded to bytes and each byte taken back as a symbol; a case without the
    // option gives no symbols. Text that cannot be encoded has no bytes to dereference.
    in.symbols = bytesAsSymbols(*encodeSymbols(c.option("--symbols").value_or("")).bytes);
    in.picture = HeldPicture{file.picture, file.bytes, {}};
    // The PCX cases name their split colour as magenta, in whichever form.
    in.splitColor = makeSplitColor(255, 0, 255);
    FontProperties& p = in.fontProperties;
    p = {0, file.picture->height(), 0, 0, 255, 0, 0};
    // These values have to be the ones the case's expected font was made with, or the two fonts
    // draw differently.
    if (c.name == "pcx_golden") p = {4, 5, 1, 0, 32, 0, 0};
    return in;
}

TEST(SampleFont, DrawsWhatTheWrittenFontDraws) {
    for (const test::FontCase& c : test::fontCases()) {
        if (c.name != "pcx_digits" && c.name != "pcx_golden") continue;
        SCOPED_TRACE(c.name);
        const PictureFile file = readPictureFile(c.picture);
        ASSERT_TRUE(file.picture) << file.failure;
        SampleFont sample;
        const auto& font = sample.update(inputsOf(c, file));
        ASSERT_TRUE(font) << sample.error();
        const EngineFontLoad written = loadEngineFont(test::readBytes(c.expectedFont));
        ASSERT_TRUE(written.font) << written.error;
        for (const char* text : {"0123456789", "A B", "A?B 9"}) {
            const RenderedText ours = renderText(*font, text);
            const RenderedText theirs = renderText(*written.font, text);
            // Both fonts must agree on whether a text draws at all; stopping here keeps the next
            // lines from reading an image only one of them has.
            ASSERT_EQ(ours.image.has_value(), theirs.image.has_value()) << text;
            if (ours.image) {
                EXPECT_EQ(ours.image->rgba, theirs.image->rgba) << text;
            }
        }
        EXPECT_EQ(font->bankCount(), written.font->bankCount());
    }
}

TEST(SampleFont, SaysWhyWhenTheEngineLoadsNoPicture) {
    const PictureFile bmp =
        readPictureFile(TESSIVANE_SOURCE_DIR "/tests/fonts/bmp_alpha/picture.bmp");
    ASSERT_TRUE(bmp.picture);
    GenerationInputs in;
    in.symbols = U"ABC";
    in.picture = HeldPicture{bmp.picture, bmp.bytes, {}};
    SampleFont sample;
    EXPECT_FALSE(sample.update(in));
    EXPECT_EQ(sample.error().rfind("the engine cannot load the picture: ", 0), 0u)
        << sample.error();
    // The same object is used again: a new failure replaces the earlier error text.
    EXPECT_FALSE(sample.update(GenerationInputs{}));
    EXPECT_EQ(sample.error(), "there is no picture");
}

}  // namespace
}  // namespace tessivane
