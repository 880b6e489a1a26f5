#include "fontgen/fnt_writer.h"

#include <cstring>
#include <limits>

namespace tessivane {
namespace {

std::string numberText(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

void putLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool needsHexSymbol(std::uint8_t symbol) {
    return symbol <= 0x20 || symbol == ';' || symbol == '[' || symbol == 0x7F;
}

}  // namespace

TextBlock FntWriter::buildTextBlock(const FontProperties& p) {
    TextBlock text;
    text.append("[Def]");
    text.append("Size = " + numberText(p.sizeWidth) + "," + numberText(p.sizeHeight));
    text.append("Spacing = " + numberText(p.spacingX) + "," + numberText(p.spacingY));
    text.append("Colors = " + numberText(p.colors));
    text.append("Offset = " + numberText(p.offsetX) + "," + numberText(p.offsetY));
    text.append("Type = Variable");
    text.append("");
    text.append("[Map]");
    return text;
}

std::string FntWriter::renderMapLine(const GlyphEntry& glyph) {
    std::string line;
    if (needsHexSymbol(glyph.symbol)) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        line = {'0', 'x', kDigits[glyph.symbol >> 4], kDigits[glyph.symbol & 0xF]};
    } else {
        line = std::string(1, static_cast<char>(glyph.symbol));
    }
    line += ' ';
    line += std::to_string(glyph.x);
    line += ' ';
    line += std::to_string(glyph.width);
    return line;
}

std::optional<std::vector<std::uint8_t>> FntWriter::writeFnt(
    std::span<const std::uint8_t> imageFile, const TextBlock& text) {
    const std::string serialised = text.serialise();
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t imageSize = imageFile.size();
    // Every offset and size of the header is 32 bits; a silently wrapped one would break the font.
    if (imageSize + kHeaderSize > kLimit || serialised.size() > kLimit - kHeaderSize - imageSize) {
        return std::nullopt;
    }

    std::vector<std::uint8_t> file(kHeaderSize + imageFile.size() + serialised.size(), 0);
    std::uint8_t* header = file.data();
    std::memcpy(header, "ElecbyteFnt", 12);  // with its zero byte
    putLe16(header + 12, 256);
    putLe16(header + 14, 0);
    putLe32(header + 16, kHeaderSize);
    putLe32(header + 20, static_cast<std::uint32_t>(imageSize));
    putLe32(header + 24, static_cast<std::uint32_t>(imageSize + kHeaderSize));
    putLe32(header + 28, static_cast<std::uint32_t>(serialised.size()));
    std::memcpy(header + 32, kComment, sizeof kComment);  // the rest up to 64 stays zero
    if (!imageFile.empty()) std::memcpy(header + kHeaderSize, imageFile.data(), imageFile.size());
    if (!serialised.empty()) {
        std::memcpy(header + kHeaderSize + imageFile.size(), serialised.data(), serialised.size());
    }
    return file;
}

}  // namespace tessivane
