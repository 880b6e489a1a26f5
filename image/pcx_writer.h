// PCX encoding of a RasterImage: the 8-bit pictures that fonts embed, and the other layouts the
// reader accepts (for fixtures and fuzz seeds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

enum class PcxLayoutKind {
    automatic,     // by the picture's format: indexed1 -> bits1, indexed4 -> bits4,
                   // indexed8 -> bits8, rgb24, screen and rgba32 -> bits8planes3 (alpha dropped)
    bits1,         // indexed1 only
    bits1planes4,  // indexed4 only
    bits4,         // indexed4 only
    bits8,         // indexed8 only
    bits8planes3,  // rgb24, screen or rgba32
};

struct PcxWriteOptions {
    PcxLayoutKind layout = PcxLayoutKind::automatic;
    std::uint8_t version = 5;
    // 8-bit pictures: the byte before the 256-colour palette; 12 stores 8-bit components, 10
    // stores them shifted right by two. Set `palette` false to write no palette at all.
    std::uint8_t paletteMarker = 12;
    bool palette = true;
    std::uint16_t xmin = 0;
    std::uint16_t ymin = 0;
    // Bytes per line are rounded up to an even number, as the format asks; extra bytes are zero.
    bool evenLineBytes = true;
};

// The whole file, or nothing when the layout does not fit the picture (or the picture is empty).
std::optional<std::vector<std::uint8_t>> encodePcx(const RasterImage& image,
                                                   const PcxWriteOptions& options = {});

// An 8-bit one-plane PCX made a row at a time, so the picture need never be held whole: the
// bytes encodePcx gives for an indexed8 picture of these rows with the default options.
class Pcx8Encoder {
  public:
    // Nothing can be added when the size does not fit the format (see fits).
    Pcx8Encoder(std::int32_t width, std::int32_t height);
    // Whether a picture this wide and tall fits the layout (even bytes per line, 16-bit fields).
    static bool fits(std::int64_t width, std::int64_t height);
    bool ok() const { return ok_; }
    // The next row's `width` indexes, from the top.
    void addRow(const std::uint8_t* row);
    // The whole file once every row was added, with the 256-colour palette; nothing otherwise.
    std::optional<std::vector<std::uint8_t>> finish(const std::vector<Rgb>& palette);

  private:
    std::int32_t width_, height_, rows_ = 0;
    bool ok_;
    std::vector<std::uint8_t> line_, out_;
};

// Writes encodePcx's bytes to `path`, replacing a file there only once they are all written;
// false when encoding or writing fails.
bool writePcxFile(const RasterImage& image, const std::string& path,
                  const PcxWriteOptions& options = {});

}  // namespace tessivane
