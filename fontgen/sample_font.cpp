#include "fontgen/sample_font.h"

#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/glyph_scan.h"

namespace tessivane {

const std::optional<EngineFont>& SampleFont::update(const GenerationInputs& inputs) {
    font_.reset();
    error_.clear();
    const HeldPicture* held = inputs.held();
    if (!held || !held->bytes || !held->image) {
        decodedFile_.reset();
        decoded_ = {};
        error_ = "there is no picture";
        return font_;
    }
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
    font_.emplace(readEngineText(layout->tail({inputs.fontProperties, glyphs, nullptr, {}, {}})),
                  *decoded_.picture);
    return font_;
}

}  // namespace tessivane
