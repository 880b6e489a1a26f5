// FntWriter: the layout of an FNT font file (header, the picture file, the text section).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v1/text_block.h"
#include "fontgen/font_properties.h"
#include "fontgen/glyph_entry.h"

namespace tessivane {

class FntWriter {
  public:
    static constexpr std::size_t kHeaderSize = kFntHeaderSize;
    static constexpr char kComment[] = "Made by Tessivane";

    // "[Def]", the Size, Spacing, Colors and Offset lines, "Type = Variable", an empty line and
    // "[Map]". An absent property is written as empty text.
    static TextBlock buildTextBlock(const FontProperties& properties);

    // "<symbol> <x> <width>". Symbols that the engines would misread when literal (control bytes,
    // space, ";", "[" and 0x7F, all lost to trimming, comments or sections) are written as
    // "0x" and two upper-case hex digits, as the engines' own fonts do.
    static std::string renderMapLine(const GlyphEntry& glyph);

    using Header = std::array<std::uint8_t, kHeaderSize>;
    // The 64 bytes before the picture of a font whose picture file and serialised text have these
    // sizes; nothing when they do not fit the header's 32-bit sizes.
    static std::optional<Header> header(std::uint64_t imageSize, std::uint64_t textSize);

    // The complete font file: header, every byte of the picture file, the serialised text.
    // Nothing when the picture and text do not fit the header's 32-bit sizes.
    static std::optional<std::vector<std::uint8_t>> writeFnt(
        std::span<const std::uint8_t> imageFile, const TextBlock& text);
};

}  // namespace tessivane
