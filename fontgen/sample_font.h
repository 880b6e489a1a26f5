// SampleFont: the font a Generate would write, as the engine would load it, without writing it;
// what the window draws its sample text with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/font_properties.h"
#include "fontgen/generation_run.h"
#include "fontgen/glyph_entry.h"
#include "image/engine_pcx.h"

namespace tessivane {

class SampleFont {
  public:
    // The font from these inputs: the text block Generate would write (the [Def] values and a
    // map line for every glyph with a symbol) and the picture file as the engine decodes it.
    // The engine's decode of the picture is kept while the file's bytes stay the same, so that a
    // typed symbol costs no second decode. Nothing, with `error` saying why, when the engine
    // would load no picture from the file.
    const std::optional<EngineFont>& update(const GenerationInputs& inputs);

    // The same for a format that cuts sprite files from the picture (FNT v2): the very files
    // Generate would write, built in memory through inputs.format and loaded back as the engine
    // loads them. Nothing, with `error` saying why, when no font would be written.
    const std::optional<EngineFontV2>& updateV2(const GenerationInputs& inputs);

    const std::optional<EngineFont>& font() const { return font_; }
    const std::optional<EngineFontV2>& fontV2() const { return fontV2_; }
    const std::string& error() const { return error_; }

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> decodedFile_;
    EnginePcx decoded_;
    std::optional<EngineFont> font_;
    std::optional<EngineFontV2> fontV2_;
    std::string error_;
};

}  // namespace tessivane
