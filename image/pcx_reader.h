// PcxReader: decodes a run-length packed PCX picture into a RasterImage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "image/raster_image.h"

namespace tessivane {

// The picture of a PCX byte sequence, or nothing when it cannot be decoded. The whole span is the
// stream: its last 769 bytes are where an 8-bit picture's palette is looked for. When the header
// asks for more than we hold, `limit` (if given) is set to the limit it breaks.
std::optional<RasterImage> decodePcx(std::span<const std::uint8_t> data,
                                     std::string_view* limit = nullptr);

class PcxReader {
  public:
    PcxReader() = default;

    bool loadFromFile(const std::string& path);

    // The picture of the last successful load; none after a failed one.
    const std::optional<RasterImage>& image() const { return image_; }
    std::optional<RasterImage> takeImage() { return std::exchange(image_, std::nullopt); }
    // After a failed load, the limit of ours the picture breaks; empty when it is damage instead.
    std::string_view limit() const { return limit_; }

  private:
    std::optional<RasterImage> image_;
    std::string_view limit_;
};

}  // namespace tessivane
