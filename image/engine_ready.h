// Engine-ready pictures: PCX files that every engine decodes to the pixels we see, and the pixel
// work of turning any picture into one.
//
// Engine-ready means 8 bits per pixel, one plane, encoding 1, the 0x0C marker and a 768-byte
// palette at the end, and run-length runs that never cross a line end: the engines cut a run at
// the end of its line, where our reader (and netpbm) carry it on into the next line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

// What keeps a PCX from being engine-ready, in the order the check looks for them.
enum class PcxEngineProblem {
    none,
    notPcx,               // no PCX header, or a size our reader refuses
    notEightBitOnePlane,  // the engines read only 8 bits per pixel in one plane
    notRunLength,         // an encoding byte other than 1: the engines read the data raw
    noPalette,            // no 0x0C marker with a 768-byte palette at the end
    shortLines,           // fewer bytes per line than pixels: the engines shift every line
    dataEndsEarly,        // the packed data runs out before the last line is complete
    runsCrossLineEnds,
};

struct PcxEngineCheck {
    PcxEngineProblem problem = PcxEngineProblem::none;
    bool ready() const { return problem == PcxEngineProblem::none; }
};

PcxEngineCheck checkEngineReady(std::span<const std::uint8_t> pcx);

// The same check for a file read in order a piece at a time, holding nothing of it.
class EngineReadyCheck {
  public:
    explicit EngineReadyCheck(std::uint64_t size);  // the file's, in bytes
    // The file's next bytes, from its first on.
    void add(std::span<const std::uint8_t> bytes);
    // Once every byte is added.
    PcxEngineCheck result() const;
    // The file's first 128 bytes (zeros where it is shorter) and its byte 769 from the end, once
    // they have been added.
    const std::array<std::uint8_t, 128>& header() const { return header_; }
    std::uint8_t paletteMarker() const { return marker_; }

  private:
    void judgeHeader();

    std::uint64_t size_;
    std::uint64_t offset_ = 0;  // of the next byte added
    std::array<std::uint8_t, 128> header_{};
    PcxEngineProblem problem_ = PcxEngineProblem::notPcx;
    std::uint8_t marker_ = 0;  // the byte 769 from the end: 0x0C before a 256-colour palette
    unsigned width_ = 0, height_ = 0, lineBytes_ = 0;
    unsigned line_ = 0, k_ = 0;  // the line being walked and its bytes so far
    bool awaitingData_ = false;  // a run's count was the last byte: its value comes next
    unsigned runLength_ = 0;
};

// The problem as the end of a sentence about the picture: "its runs cross line ends".
std::string describeEngineProblem(PcxEngineProblem problem);

struct EngineReadyOptions {
    // Becomes transparent (palette index 0) besides the pixels whose alpha is below 128. None:
    // in a picture without such pixels, the most frequent colour outside the split columns.
    std::optional<SplitColor> transparentColor;
    // The glyph scan's separator colour and the columns it found in that colour (any order):
    // they are left out of the count above, written in that exact colour and given an entry of
    // their own, so the converted picture cuts into the same glyphs. The columns are the
    // caller's, who knows how glyphs are cut.
    std::optional<SplitColor> splitColor;
    std::vector<std::int32_t> separatorColumns;
    bool dither = false;  // only when colours must be reduced
    // Without it only the file is made, a row at a time, and EngineReadyPicture::image stays
    // empty: no second picture of the source's size is held (except to reduce more colours than
    // the counting table holds, where libimagequant writes the whole picture).
    bool keepImage = true;
};

enum class TransparencySource {
    alpha,         // pixels with alpha below 128 (and the named colour, if one was given)
    named,         // the colour of EngineReadyOptions::transparentColor
    mostFrequent,  // the most frequent colour outside the split columns
};

struct EngineReadyPicture {
    RasterImage image;              // indexed8: what our reader and the engines decode from `pcx`
    std::vector<std::uint8_t> pcx;  // the whole file: version 5, even bytes per line
    TransparencySource transparency = TransparencySource::alpha;
    SplitColor transparentColor = 0;  // the colour of palette entry 0, which is never drawn
    // Palette entries the glyph pixels use besides entry 0. They are the top ones (255 downward),
    // where the engines' `Colors` banks replace colours.
    int glyphColors = 0;
    // Distinct colours besides the transparent one in the picture given; more than 255 were
    // reduced with libimagequant.
    std::uint64_t sourceColors = 0;
    bool quantized = false;
    std::vector<std::string> warnings;  // each one sentence without the final full stop
};

struct EngineReadyResult {
    std::optional<EngineReadyPicture> picture;
    std::string error;  // why there is none: "the picture is empty", "not enough memory"
};

// The pixel work of turning any decoded picture into an engine-ready PCX; a font's conversion
// (convertToEngineReady, in fontgen) finds the separator columns first. Pictures of 255 colours
// or fewer besides the transparent one keep their colours exactly.
EngineReadyResult remapToEngineReady(const RasterImage& picture,
                                     const EngineReadyOptions& options = {});

}  // namespace tessivane
