// A picture's rows handed out a band at a time, so a writer can convert and write each band and
// need never hold the whole picture: from a RasterImage in memory, or decoded from a file as it
// is read (PcxRowStream).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "image/rgb_interleave.h"

namespace tessivane {

class PictureRows;

// Turns rows of a picture into red, green, blue bytes, as a PPM or PNG holds them. The output
// must have one byte more than the row's 3 * width: an 8-bit pixel is stored as four bytes, the
// fourth overwritten by the next pixel.
class RgbRowConverter {
  public:
    explicit RgbRowConverter(const PictureRows& rows);
    void operator()(const std::uint8_t* row, std::uint8_t* out) const;

  private:
    std::size_t width_;
    PixelFormat format_;
    PaletteTables palette_;
};

class PictureRows {
  public:
    virtual ~PictureRows() = default;

    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    virtual PixelFormat pixelFormat() const = 0;
    // As RasterImage::palette: paletteSize(pixelFormat()) entries.
    virtual const std::vector<Rgb>& palette() const = 0;

    // Rows laid out as a RasterImage's, stride() bytes apart, from the top.
    struct Band {
        const std::uint8_t* rows = nullptr;
        std::size_t count = 0;  // 0 once every row has been handed out
    };
    // The rows after those of the last band; valid until the next call.
    virtual Band nextBand() = 0;
    // The same rows as red, green, blue bytes, as a PPM or PNG holds them, 3 * width() bytes a
    // row without padding; uses up the rows nextBand would give. Valid until the second call
    // after this one, so a band can be written out while the next one is made.
    virtual Band nextRgbBand();
    // nextRgbBand in two steps, for a writer that makes the bytes on another thread while the
    // next band is decoded: rows as the picture has them at hand, rgbSourceStride() bytes apart
    // and valid as nextRgbBand's, and what turns one of them into the 3 * width() bytes (and one
    // spare after them); none when the rows are those bytes already.
    using RgbRowMaker = std::function<void(const std::uint8_t* sourceRow, std::uint8_t* out)>;
    virtual Band nextRgbSource() { return nextRgbBand(); }
    virtual std::size_t rgbSourceStride() const { return 3 * static_cast<std::size_t>(width()); }
    virtual RgbRowMaker rgbRowMaker() const { return {}; }

    // What is wrong with the picture though its rows are read ("the picture's data ends early:
    // 3 of 10 rows"), one sentence each; a stream that must read its rest to know does so, and
    // has no rows to hand out after it.
    virtual std::vector<std::string> warnings() { return {}; }

    std::size_t stride() const {
        return static_cast<std::size_t>(RasterImage::rowBytes(width(), pixelFormat()));
    }

  protected:
    // Room for the next RGB band, `bytes` and one more; two buffers taken in turn.
    std::uint8_t* rgbBuffer(std::size_t bytes);

  private:
    std::optional<RgbRowConverter> convert_;
    std::array<std::vector<std::uint8_t>, 2> rgb_;
    std::size_t rgbTurn_ = 0;
};

// The rows of a picture in memory, without copying them.
class RasterRows final : public PictureRows {
  public:
    explicit RasterRows(const RasterImage& image) : image_(image) {}
    std::int32_t width() const override { return image_.width(); }
    std::int32_t height() const override { return image_.height(); }
    PixelFormat pixelFormat() const override { return image_.pixelFormat(); }
    const std::vector<Rgb>& palette() const override { return image_.palette(); }
    Band nextBand() override {
        if (next_ >= image_.height()) return {};
        constexpr std::size_t kBandBytes = 1 << 20;
        const std::size_t stride = std::max<std::size_t>(1, image_.stride());
        const auto rows = static_cast<std::int32_t>(
            std::min<std::size_t>(std::max<std::size_t>(1, kBandBytes / stride),
                                  static_cast<std::size_t>(image_.height() - next_)));
        const Band band{image_.row(next_), static_cast<std::size_t>(rows)};
        next_ += rows;
        return band;
    }

  private:
    const RasterImage& image_;
    std::int32_t next_ = 0;
};

}  // namespace tessivane
