// SffFile: the sprite file of an FNT v2 font (SFF version 1 or 2), read as the engine reads it:
// its headers, palettes and sprite nodes, links resolved, and each sprite's pixels on request.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tessivane {

// A palette colour as the engine holds it: 0xAABBGGRR.
using SffColor = std::uint32_t;
using SffPalette = std::array<SffColor, 256>;

inline constexpr std::size_t kSffHeaderSize = 512;  // what we write; the engine reads 68 bytes
inline constexpr std::size_t kSffSpriteNodeSize = 28;
inline constexpr std::size_t kSffPaletteNodeSize = 16;
// The engine keeps this many palettes before it reads any: a palette index below it never fails.
inline constexpr std::size_t kEnginePresetPalettes = 12;
// No glyph is this large; a sprite asking for more pixels is not decoded.
inline constexpr std::uint64_t kMaxSpritePixels = std::uint64_t{1} << 24;

// Sprite formats of SFF 2.
enum class SffFormat : std::uint8_t {
    raw = 0,
    rle8 = 2,
    rle5 = 3,
    lz5 = 4,
    png8 = 10,
    png24 = 11,
    png32 = 12
};
// "raw", "RLE8", "PCX" for SFF 1, "format 7" for one the engine does not know.
std::string sffFormatName(std::uint8_t format, int sffMajor);

struct SffPaletteNode {
    std::int16_t group = 0;
    std::int16_t number = 0;
    std::int16_t colorCount = 0;
    std::uint16_t link = 0;
    std::uint32_t offset = 0;  // into the literal data block
    std::uint32_t length = 0;
    std::size_t listIndex = 0;  // the engine's palette list entry it ends up as
    bool repeated = false;      // its group and number came before: the earlier one counts
};

struct SffSprite {
    std::int16_t group = 0;
    std::int16_t number = 0;
    std::uint16_t width = 0;  // a linked sprite takes its source's size
    std::uint16_t height = 0;
    std::int16_t axisX = 0;
    std::int16_t axisY = 0;
    std::uint16_t link = 0;
    std::uint8_t format = 0;       // SFF 2 only
    std::uint8_t colorDepth = 0;   // a linked sprite takes its source's; 0 in SFF 1
    std::uint64_t dataOffset = 0;  // in the file; for SFF 1 the PCX pixel data
    std::uint32_t dataLength = 0;
    std::int64_t paletteIndex = -1;  // in the engine's palette list
    std::size_t source = 0;          // the sprite whose data it shows (itself unless linked)
    bool linked = false;
    bool badLink = false;  // linked to itself or a later sprite: the engine makes no picture
    bool kept = true;      // false when an earlier sprite has its group and number
    std::uint16_t pcxBytesPerLine = 0;  // SFF 1: the PCX line length when run-length packed
};

struct SffFile {
    std::array<std::uint8_t, 4> version{};  // major, minor, then the two lower bytes
    std::uint32_t spriteCount = 0;
    std::uint32_t paletteCount = 0;  // as the header gives it (0 in SFF 1)
    std::uint32_t literalOffset = 0;
    std::uint32_t translatedOffset = 0;
    std::vector<SffPaletteNode> paletteNodes;
    std::vector<SffPalette> palettes;  // the engine's palette list
    std::map<std::pair<std::int16_t, std::int16_t>, std::size_t> paletteTable;
    std::map<std::pair<std::int16_t, std::int16_t>, std::int16_t> paletteColors;
    std::vector<SffSprite> sprites;  // in file order
    std::vector<std::string> notes;  // what the engine reads otherwise than written

    int major() const { return version[0]; }
    std::string versionText() const;  // "2.01"
};

struct SffRead {
    std::optional<SffFile> file;
    std::string error;  // why the engine cannot load it
};

// Never reads outside `bytes`; what it keeps grows with the file's size, not its header's claims.
SffRead readSff(std::span<const std::uint8_t> bytes);

enum class SpriteKind { none, indexed, rgba };

// A sprite's picture as the engine makes it.
struct SpritePicture {
    SpriteKind kind = SpriteKind::none;  // none: the engine has no picture and draws nothing
    std::int32_t width = 0;              // of the pixels held, which for PNG may differ from
    std::int32_t height = 0;             // the node's size (the engine stretches them to it)
    std::vector<std::uint8_t> pixels;    // indices, or red, green, blue, alpha not premultiplied
    std::vector<SffColor> ownPalette;    // a PNG8 or SFF 1 sprite's own palette when it has one
    std::string failure;  // the engine stops on this sprite (crash, hang, load error)
    std::string note;     // why there is no picture, or what is odd about it
};

SpritePicture decodeSprite(const SffFile& file, std::span<const std::uint8_t> bytes,
                           std::size_t index);

}  // namespace tessivane
