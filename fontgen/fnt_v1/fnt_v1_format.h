// FntV1Format: the Elecbyte FNT font of one file (header, the picture file as it is, the text).
#pragma once

#include "fontgen/font_format.h"

namespace tessivane {

class FntV1Format final : public FontFormat, public EmbeddedPictureLayout {
  public:
    std::string_view name() const override { return "FNT v1"; }
    std::vector<std::string> outputFiles(const std::string& outputPath) const override;
    // In the 8-bit code page: a byte a symbol.
    FontSymbols encodeSymbols(std::string_view typed, std::string_view codePage) const override;
    FontFiles buildFiles(const FontContent& content) const override;
    const EmbeddedPictureLayout* embeddedPicture() const override { return this; }
    FontLoad load(std::span<const std::vector<std::uint8_t>> files) const override;
    FontLoad loadFile(const std::string& path) const override;

    std::optional<std::vector<std::uint8_t>> head(std::uint64_t pictureSize,
                                                  std::uint64_t tailSize) const override;
    std::uint64_t largestPicture(std::uint64_t tailSize) const override;
    std::string tail(const FontContent& content) const override;
};

const FntV1Format& fntV1Format();

}  // namespace tessivane
