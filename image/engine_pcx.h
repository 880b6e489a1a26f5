// The picture of a font as the game engines decode it. Their reader is no general PCX reader: it
// cuts every run at a line end and drops the rest of it, takes the data unpacked when the
// encoding byte is not 1, takes the last 768 bytes as the palette whatever stands before them,
// and never looks at the version. Only by decoding as it does can we say what it will draw.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

struct EnginePicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indexes;  // width x height palette indexes, top row first
    std::array<Rgb, 256> palette{};     // the last 768 bytes of the picture

    std::uint8_t index(std::int32_t x, std::int32_t y) const {
        return indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
};

// What the decode met on the way, so a report can say why the engine draws what it draws.
struct EnginePcxNotes {
    bool unpacked = false;      // the data was taken as it stands: encoding byte not 1, or no line
    std::uint8_t encoding = 0;  // the header's encoding byte
    std::uint64_t runsCut = 0;  // runs that crossed a line end and lost their rest
    bool dataRanOut = false;    // the engine repeated the data's last byte to fill the picture
};

struct EnginePcx {
    std::optional<EnginePicture> picture;
    EnginePcxNotes notes;
    std::string error;  // when there is no picture: what the engine does instead of drawing one
    bool limitOfOurs = false;  // the error is a limit of Tessivane's; the engine would load it
};

// Pictures beyond this many pixels are not modelled: the most that any picture may hold here (and
// so the most that generate writes), so that a header claiming 65535 x 65535 costs no gigabytes.
// The engines would try; the limit is Tessivane's, and its messages say so.
inline constexpr std::uint64_t kMaxEnginePixels = RasterImage::kMaxBytes;

// `block` is the whole picture as embedded in the font, header to palette.
EnginePcx decodePcxAsEngine(std::span<const std::uint8_t> block);

// What decodePcxAsEngine says of a block from its 128-byte header and its size alone: the error
// when the header or the size already keep the engine from loading a picture, and the notes
// `unpacked` and `encoding`; never a picture. For a block read a piece at a time.
EnginePcx judgeHeaderAsEngine(std::span<const std::uint8_t> header, std::uint64_t blockSize);

// How many pixels the engine draws otherwise than `ours`, an 8-bit picture of the same size as
// decoded by this program's reader; nothing when they are not alike enough to compare.
std::optional<std::uint64_t> pixelsDrawnDifferently(const RasterImage& ours,
                                                    const EnginePicture& engine);

// What decodePcxAsEngine finds (its error and notes; never a picture) and pixelsDrawnDifferently
// counts, in one pass over the data without building the engine's picture, so that a check
// before a font is written costs no second copy of a large picture.
struct EngineComparison {
    EnginePcx engine;
    std::optional<std::uint64_t> differing;  // nothing when the engine loads no picture, or the
                                             // pictures are not alike enough to compare
};
EngineComparison comparePcxAsEngine(std::span<const std::uint8_t> block, const RasterImage& ours);

// A picture block read a piece at a time: up to `count` bytes of it from `offset` on, in
// `scratch` (resized as needed) or wherever they already lie; fewer where the block ends or a read
// fails, none past its end.
using PcxBlockFetch = std::function<std::span<const std::uint8_t>(
    std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& scratch)>;

// Rows of the engine's picture as the streaming decode hands them out, a band at a time.
struct EngineRowBand {
    const std::uint8_t* rows = nullptr;  // `count` rows of `width` pixels, `stride` bytes apart
    std::size_t stride = 0;
    std::int32_t first = 0;  // the band's first row
    std::int32_t count = 0;
};

struct EngineStreamComparison {
    EnginePcx engine;                        // its error and notes; never a picture
    std::int32_t width = 0, height = 0;      // the engine's picture, when it loads one
    bool oursDecodes = false;                // this program's reader takes the block (decodePcx)
    std::optional<std::uint64_t> differing;  // as comparePcxAsEngine, against decodePcx's picture
};

// decodePcxAsEngine, decodePcx and pixelsDrawnDifferently in one pass over a block of
// `blockSize` bytes, band by band: what it holds is a band of each picture and a piece of the
// block, whatever the picture's size. `visit` (if given) sees every band of the engine's picture
// in order; after an error of the engine's the bands already seen are all there are.
EngineStreamComparison streamPcxAsEngine(
    std::uint64_t blockSize, const PcxBlockFetch& fetch,
    const std::function<void(const EngineRowBand&)>& visit = {});
// The fetch for a block in memory.
PcxBlockFetch fetchFromMemory(std::span<const std::uint8_t> block);

// Why they differ, for a message: "runs cross line ends", and the like.
std::string differenceReasons(const EnginePcxNotes& notes);

}  // namespace tessivane
