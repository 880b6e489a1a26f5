/*
 * Builds the font behind the sample text in memory, by one of two routes that share font_, fontV2_
 * and error_. Both routes clear all three first, so at most one font is held at a time and a
 * failure leaves none. update() pairs generated text with a decoded picture; updateV2() builds the
 * font's files and loads them back.
 */
#include "fontgen/sample_font.h"

#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/font_format.h"
#include "fontgen/glyph_scan.h"

namespace tessivane {

const std::optional<EngineFont>& SampleFont::update(const GenerationInputs& inputs) {
    font_.reset();
    fontV2_.reset();
    error_.clear();
    const HeldPicture* held = inputs.held();
    if (!held || !held->bytes || !held->image) {
        decodedFile_.reset();
        decoded_ = {};
        error_ = "there is no picture";
        return font_;
    }
    // This compares the shared buffer's address, not its contents. Holding decodedFile_ keeps that
    // buffer alive, so a new one can't turn up at the same address and match by accident. A failed
    // decode is kept too, and its error is reported again below.
    if (held->bytes != decodedFile_) {
        decodedFile_ = held->bytes;
        decoded_ = decodePcxAsEngine(*decodedFile_);
    }
    if (!decoded_.picture) {
        error_ = "the engine cannot load the picture: " + decoded_.error;
        return font_;
    }
    const std::vector<GlyphEntry> glyphs =
        scanGlyphs(*held->image, firstLine(inputs.symbols), inputs.splitColor);
    // The engine draws the text of an FNT; a format without one is shown as FNT v1 would be.
    const EmbeddedPictureLayout* layout = inputs.format && inputs.format->embeddedPicture()
                                              ? inputs.format->embeddedPicture()
                                              : fntV1Format().embeddedPicture();
    // The cached picture is passed without std::move, because the next call may need it again.
    font_.emplace(readEngineText(layout->tail({inputs.fontProperties, glyphs, nullptr, {}, {}})),
                  *decoded_.picture);
    return font_;
}

const std::optional<EngineFontV2>& SampleFont::updateV2(const GenerationInputs& inputs) {
    font_.reset();
    fontV2_.reset();
    error_.clear();
    const HeldPicture* held = inputs.held();
    // The decode cached by update() is left alone here, so going back to that route with the same
    // buffer costs no new decode.
    if (!held || !held->image || !inputs.format) {
        error_ = "there is no picture";
        return fontV2_;
    }
    const std::vector<GlyphEntry> glyphs =
        scanGlyphs(*held->image, firstLine(inputs.symbols), inputs.splitColor);
    const FontFiles built = inputs.format->buildFiles(
        {inputs.fontProperties, glyphs, held->image.get(), {}, inputs.outputPath});
    if (!built.ok()) {
        error_ = "the font cannot be made of this picture";
        return fontV2_;
    }
    // Read back by the engine's rules rather than drawn from the picture: what the sample shows
    // is what the engine will.
    FontLoad loaded = inputs.format->load(built.files);
    if (!loaded.fontV2) {
        error_ = "the engine cannot load the font: " + loaded.error;
        return fontV2_;
    }
    fontV2_ = std::move(loaded.fontV2);
    return fontV2_;
}

}  // namespace tessivane
