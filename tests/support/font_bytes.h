// Fonts and their pictures built byte by byte, in the shapes other tools and real engine fonts
// have: pictures whose runs cross line ends, fonts with any text at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_fields.h"

namespace tessivane::test {

using FontBytes = std::vector<std::uint8_t>;

// An 8-bit picture block as a font embeds it: the 128-byte header, the data as it stands (packed
// or not, as the test wants), the marker byte and a palette whose entry i is (i, 255 - i, 7)
// unless `palette` gives the first entries. Set up by chained calls:
// PcxBlock().size(3, 1).data({1, 2, 3}).
struct PcxBlock {
    std::uint16_t width = 3;
    std::uint16_t height = 2;
    std::uint16_t bytesPerLine = 0;  // 0: the width
    std::uint8_t encoding = 1;
    std::uint8_t version = 5;
    std::uint8_t bitsPerPixel = 8;
    std::uint8_t planes = 1;
    FontBytes packed;
    std::uint8_t marker = 12;
    std::vector<std::uint8_t> palette;

    PcxBlock& size(std::uint16_t w, std::uint16_t h) {
        width = w, height = h;
        return *this;
    }
    PcxBlock& lineBytes(std::uint16_t n) { return bytesPerLine = n, *this; }
    PcxBlock& encodingByte(std::uint8_t e) { return encoding = e, *this; }
    PcxBlock& versionByte(std::uint8_t v) { return version = v, *this; }
    PcxBlock& bits(std::uint8_t b) { return bitsPerPixel = b, *this; }
    PcxBlock& data(FontBytes d) { return packed = std::move(d), *this; }
    PcxBlock& markerByte(std::uint8_t m) { return marker = m, *this; }
    PcxBlock& colors(std::vector<std::uint8_t> rgb) { return palette = std::move(rgb), *this; }
};

inline FontBytes pcxBlock(const PcxBlock& b) {
    FontBytes out(128, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { writeLe16(out, at, v); };
    out[0] = 10;
    out[1] = b.version;
    out[2] = b.encoding;
    out[3] = b.bitsPerPixel;
    put16(8, static_cast<std::uint16_t>(b.width - 1));
    put16(10, static_cast<std::uint16_t>(b.height - 1));
    out[65] = b.planes;
    put16(66, b.bytesPerLine ? b.bytesPerLine : b.width);
    out.insert(out.end(), b.packed.begin(), b.packed.end());
    out.push_back(b.marker);
    for (std::size_t i = 0; i < 256; ++i) {
        if (3 * i + 2 < b.palette.size()) {
            out.insert(out.end(), b.palette.begin() + static_cast<std::ptrdiff_t>(3 * i),
                       b.palette.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
        } else {
            out.push_back(static_cast<std::uint8_t>(i));
            out.push_back(static_cast<std::uint8_t>(255 - i));
            out.push_back(7);
        }
    }
    return out;
}

// A font file: the header, the picture block, the text, in that order.
inline FontBytes fontFile(const FontBytes& picture, std::string_view text) {
    FontBytes out(64, 0);
    const std::string_view signature("ElecbyteFnt\0", 12);
    std::copy(signature.begin(), signature.end(), out.begin());
    out[13] = 1;
    auto put32 = [&](std::size_t at, std::uint64_t v) {
        writeLe32(out, at, static_cast<std::uint32_t>(v));
    };
    put32(16, 64);
    put32(20, picture.size());
    put32(24, 64 + picture.size());
    put32(28, text.size());
    const std::string_view comment = "Made by hand";
    std::copy(comment.begin(), comment.end(), out.begin() + 32);
    out.insert(out.end(), picture.begin(), picture.end());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace tessivane::test
