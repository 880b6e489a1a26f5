// FntReader: judges an FNT font, ours or another tool's, the way the engines read it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/engine_model.h"

namespace tessivane {

enum class FindingSeverity { error, warning };

// One thing wrong with a font. Errors: an engine cannot load it or draws it wrong. Warnings:
// doubtful, or what an engine will do differently from what the font seems to say.
struct FindingSprite {
    std::int16_t group = 0;
    std::int32_t code = 0;  // the sprite number
    auto operator<=>(const FindingSprite&) const = default;
};

struct FntFinding {
    FindingSeverity severity = FindingSeverity::error;
    std::string message;
    // The [Map] lines the engine keeps whose glyphs it is about (text lines, at most
    // kMaxFindingLines of them), so that a picture of the font can point at the glyphs; empty for
    // a finding about the font as a whole.
    std::vector<std::uint64_t> mapLines = {};
    // Likewise for an FNT v2 font: the sprites it is about, as (group, number) of the one the
    // engine keeps, each once, at most kMaxFindingLines of them.
    std::vector<FindingSprite> sprites = {};
};

inline constexpr std::size_t kMaxFindingLines = std::size_t{1} << 17;

// A report keeps this many findings and counts the rest, so a font of a million bad lines gives a
// report that can still be read.
inline constexpr std::size_t kMaxFindings = 300;

// The embedded picture as its header gives it, and how the engine decodes it.
struct FntPicture {
    std::string format = "PCX";  // or "BMP", "PNG", ... for a block of another kind
    std::uint8_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t encoding = 0;
    std::uint8_t bitsPerPixel = 0;
    std::uint8_t planes = 0;
    std::uint16_t bytesPerLine = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t paletteMarker = 0;  // the byte 769 bytes before the block's end, 0 when too short
    bool decoded = false;            // this program's picture reader takes the block
    bool engineDecoded = false;      // the engine draws it
    std::uint64_t pixelsDrawnDifferently = 0;  // by the engine, against this program's reader
};

struct FntReport {
    std::size_t fileSize = 0;
    bool headerComplete = false;  // the file holds the 64 header bytes
    FntHeader header;
    std::optional<FntPicture> picture;  // when the picture block lies inside the file
    bool textReadable = false;          // the text block lies inside the file
    EngineText text;                    // the text as the engine reads it
    std::string codePage;               // in which symbols are named
    std::vector<FntFinding> findings;   // at most kMaxFindings
    std::uint64_t moreFindings = 0;     // found beyond those, not kept
    std::uint64_t moreErrors = 0;       // how many of those were errors
    bool errorsNotKept = false;         // some of those were errors
    // The engine loads the font at all, whether or not it draws it as written.
    bool loads = false;

    bool readable() const;  // no errors among the findings
    // Where the map line's glyph is shown: the fixed grid for a Type = Fixed font.
    GlyphCut shownCut(const EngineMapLine& line) const;
};

// Never reads outside `bytes` and allocates at most a bounded multiple of its size (and never more
// than the engine model's largest picture), whatever the header claims.
FntReport readFnt(std::span<const std::uint8_t> bytes,
                  std::string_view codePage = kDefaultCodePage);

struct FntFileRead {
    std::optional<FntReport> report;
    std::string error;  // why the file could not be read at all
};

FntFileRead readFntFile(const std::string& path, std::string_view codePage = kDefaultCodePage);

// A symbol for messages: "A" (0x41), or 0x20 for what prints badly.
std::string symbolName(std::int32_t code);

}  // namespace tessivane
