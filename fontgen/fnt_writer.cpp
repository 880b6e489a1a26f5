/*
 * Builds the text of a font and joins it to a picture file in one byte buffer: header, picture,
 * text. buildTextBlock ends on the [Map] heading, so the lines of renderMapLine can follow it;
 * writeFnt then needs the finished text, because the header states its size.
 */
#include "fontgen/fnt_writer.h"

#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/byte_fields.h"

namespace tessivane {
namespace {

// An unset value becomes empty text and the comma stays: a width of 8 without a height gives "Size
// = 8,".
std::string numberText(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string();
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

// 'A' at column 10, 7 wide, gives "A 10 7". A space separates the fields, so the space symbol
// itself is written as 0x20.
std::string FntWriter::renderMapLine(const GlyphEntry& glyph) {
    std::string line;
    if (needsHexSymbol(glyph.symbol)) {
        line = "0x" + hexText(glyph.symbol, 2);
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
    writeLe16(file, 12, 256);
    writeLe16(file, 14, 0);
    // Offset and size of the picture, then of the text, which starts right behind the picture:
    // 1000 picture bytes put it at kHeaderSize + 1000.
    writeLe32(file, 16, kHeaderSize);
    writeLe32(file, 20, static_cast<std::uint32_t>(imageSize));
    writeLe32(file, 24, static_cast<std::uint32_t>(imageSize + kHeaderSize));
    writeLe32(file, 28, static_cast<std::uint32_t>(serialised.size()));
    std::memcpy(header + 32, kComment, sizeof kComment);  // the rest up to 64 stays zero
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!imageFile.empty()) std::memcpy(header + kHeaderSize, imageFile.data(), imageFile.size());
    if (!serialised.empty()) {
        std::memcpy(header + kHeaderSize + imageFile.size(), serialised.data(), serialised.size());
    }
    return file;
}

}  // namespace tessivane
