#include "fontgen/sample_font.h"

#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/glyph_scan.h"

namespace tessivane {

const std::optional<EngineFont>& SampleFont::update(const GenerationInputs& inputs) {
    font_.reset();
    error_.clear();
    if (!inputs.decodedFrom || !inputs.image) {
        decodedFile_.reset();
        decoded_ = {};
        error_ = "there is no picture";
        return font_;
    }
    if (inputs.decodedFrom != decodedFile_) {
        decodedFile_ = inputs.decodedFrom;
        decoded_ = decodePcxAsEngine(*decodedFile_);
    }
    if (!decoded_.picture) {
        error_ = "the engine cannot load the picture: " + decoded_.error;
        return font_;
    }
    TextBlock text = FntWriter::buildTextBlock(inputs.fontProperties);
    for (const GlyphEntry& glyph :
         scanGlyphs(*inputs.image, firstLine(inputs.symbols), inputs.splitColor)) {
        text.append(FntWriter::renderMapLine(glyph));
    }
    font_.emplace(readEngineText(text.serialise()), *decoded_.picture);
    return font_;
}

}  // namespace tessivane
