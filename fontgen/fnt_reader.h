// FntReader: reads an FNT font, ours or another tool's, and checks it for what the engines need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fontgen/font_properties.h"

namespace tessivane {

enum class FindingSeverity { error, warning };

// One thing wrong with a font. Errors make it unusable for an engine; warnings are doubtful.
struct FntFinding {
    FindingSeverity severity = FindingSeverity::error;
    std::string message;
};

struct FntHeader {
    std::array<std::uint8_t, 12> signature{};
    std::array<std::uint8_t, 4> version{};
    std::uint32_t pcxOffset = 0;
    std::uint32_t pcxSize = 0;
    std::uint32_t textOffset = 0;
    std::uint32_t textSize = 0;
    std::string comment;  // bytes 32 to 63 up to the first zero byte
};

// The embedded picture as far as its header and palette could be read.
struct FntPicture {
    std::uint8_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t planes = 0;
    std::uint16_t bytesPerLine = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t paletteMarker = 0;  // the byte 769 bytes before the block's end, 0 when too short
    bool decoded = false;            // the picture reader took the block
};

// One "key = value" line of [Def], both sides trimmed, the key as written.
struct FntDefLine {
    std::string key;
    std::string value;
    int line = 0;  // 1-based line of the text block
};

struct FntMapEntry {
    std::uint8_t symbol = 0;
    std::string symbolText;  // as written: "A" or "0x20"
    std::optional<std::int64_t> x;
    std::optional<std::int64_t> width;
    bool implied = false;  // a fixed-width font's entry: position from its index and the Size width
    int line = 0;
};

struct FntReport {
    std::size_t fileSize = 0;
    bool headerComplete = false;  // the file holds the 64 header bytes
    FntHeader header;
    std::optional<FntPicture> picture;  // when the PCX block lies inside the file
    bool textReadable = false;          // the text block lies inside the file
    bool hasDef = false;
    bool hasMap = false;
    std::vector<FntDefLine> def;
    // The known [Def] values; a key that is missing or holds no number gives no value.
    FontProperties properties{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt};
    std::string type;  // the Type value as written, "" when missing
    std::vector<FntMapEntry> map;
    std::vector<FntFinding> findings;

    bool readable() const;  // no errors among the findings
};

// Never reads outside `bytes` and allocates at most a bounded multiple of its size, whatever the
// header claims.
FntReport readFnt(std::span<const std::uint8_t> bytes);

struct FntFileRead {
    std::optional<FntReport> report;
    std::string error;  // why the file could not be read at all
};

FntFileRead readFntFile(const std::string& path);

}  // namespace tessivane
