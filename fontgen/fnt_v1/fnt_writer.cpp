/*
 * Lays out an FNT font: text lines from properties and glyphs, and a fixed-size header that
 * locates the picture and the text. The text must be complete and serialised before the header is
 * made, since the header stores its length. Sizes that do not fit give no header, and so no file.
 */
#include "fontgen/fnt_v1/fnt_writer.h"

#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/byte_fields.h"

namespace tessivane {
namespace {

// An absent half leaves its side of the comma empty: a width of 8 without a height gives "Size =
// 8,".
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
    // This heading stays last, so that map lines appended to the returned block fall under it.
    text.append("[Map]");
    return text;
}

// Symbol 0x41 at x 8 with width 7 gives "A 8 7"; symbol 0x3B, the semicolon, gives "0x3B 8 7".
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

std::optional<FntWriter::Header> FntWriter::header(std::uint64_t imageSize,
                                                   std::uint64_t textSize) {
    // The picture is tested before the text, so that the subtraction in the second test cannot
    // drop below zero.
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    // Every offset and size of the header is 32 bits; a silently wrapped one would break the font.
    if (imageSize + kHeaderSize > kLimit || textSize > kLimit - kHeaderSize - imageSize) {
        return std::nullopt;
    }
    // Zeroed first, so bytes that no field below writes are zero in the file.
    Header header{};
    std::memcpy(header.data(), "ElecbyteFnt", 12);  // with its zero byte
    writeLe16(header, 12, 256);
    writeLe16(header, 14, 0);
    writeLe32(header, 16, kHeaderSize);
    writeLe32(header, 20, static_cast<std::uint32_t>(imageSize));
    // The text starts right after the picture: a picture of 1000 bytes puts it at 1064. Callers
    // must therefore join the parts without padding.
    writeLe32(header, 24, static_cast<std::uint32_t>(imageSize + kHeaderSize));
    writeLe32(header, 28, static_cast<std::uint32_t>(textSize));
    // The copy includes the closing zero: 18 bytes, at 32 to 49.
    std::memcpy(header.data() + 32, kComment, sizeof kComment);  // the rest up to 64 stays zero
    return header;
}

std::optional<std::vector<std::uint8_t>> FntWriter::writeFnt(
    std::span<const std::uint8_t> imageFile, const TextBlock& text) {
    // Serialised once, so the size in the header is that of the very bytes appended below.
    const std::string serialised = text.serialise();
    const std::optional<Header> head = header(imageFile.size(), serialised.size());
    if (!head) return std::nullopt;
    std::vector<std::uint8_t> file(head->begin(), head->end());
    file.reserve(kHeaderSize + imageFile.size() + serialised.size());
    file.insert(file.end(), imageFile.begin(), imageFile.end());
    file.insert(file.end(), serialised.begin(), serialised.end());
    return file;
}

}  // namespace tessivane
