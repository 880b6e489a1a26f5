#include "fontgen/sample_font.h"

#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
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
    font_.emplace(readEngineText(layout->tail({inputs.fontProperties, glyphs, nullptr, {}})),
                  *decoded_.picture);
    return font_;
}

const std::optional<EngineFontV2>& SampleFont::updateV2(const RasterImage& picture,
                                                        std::span<const GlyphEntry> glyphs,
                                                        std::string_view symbolsUtf8,
                                                        const FontProperties& properties,
                                                        std::string_view name) {
    font_.reset();
    fontV2_.reset();
    error_.clear();
    // The very files Generate writes, read back by the engine's rules rather than drawn from
    // the picture: what the sample shows is what the engine will.
    const FntV2Files files = FntV2Writer::build(picture, glyphs, symbolsUtf8, properties, name);
    if (!files.ok()) {
        error_ = files.error;
        return fontV2_;
    }
    EngineFontV2Load loaded = loadEngineFontV2(readFontDef(files.def), files.sff);
    if (!loaded.font) {
        error_ = "the engine cannot load the font: " + loaded.error;
        return fontV2_;
    }
    fontV2_ = std::move(loaded.font);
    return fontV2_;
}

}  // namespace tessivane
