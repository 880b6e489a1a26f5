// PcxReader: decodes a run-length packed PCX picture into a RasterImage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_read.h"
#include "image/picture_rows.h"
#include "image/raster_image.h"

namespace tessivane {

// The picture of a PCX byte sequence, or nothing when it cannot be decoded. The whole span is the
// stream: its last 769 bytes are where an 8-bit picture's palette is looked for. When the header
// asks for more than we hold, `limit` (if given) is set to the limit it breaks. A picture whose
// data ends before its last row, or an 8-bit one without its palette, still decodes (the missing
// rows black); `warnings` (if given) learns it.
std::optional<RasterImage> decodePcx(std::span<const std::uint8_t> data,
                                     std::string_view* limit = nullptr,
                                     std::vector<std::string>* warnings = nullptr);

// What decodePcx makes of a PCX header: the picture's size and pixel format and how its data is
// laid out; nothing when decodePcx refuses it (`limit` as there). It unpacks from the bytes after
// the header, at most twice unpackedSize of them.
struct PcxShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat format = PixelFormat::indexed8;
    std::uint32_t planes = 1;
    std::uint32_t bytesPerLine = 0;
    std::uint64_t unpackedSize = 0;
};
std::optional<PcxShape> pcxShape(std::span<const std::uint8_t, 128> header,
                                 std::string_view* limit = nullptr);

// The warnings decodePcx gives for these bytes, without making the picture: a hook for what
// reads an embedded PCX (inspect, the generation warnings). Empty for bytes that do not decode.
std::vector<std::string> pcxWarnings(std::span<const std::uint8_t> data);

// A PCX file decoded a band of rows at a time as it is read: it holds a band, the palette and a
// block of the file, whatever the picture's size. The rows are those decodePcx gives for the
// file's bytes.
class PcxRowStream final : public PictureRows {
  public:
    // The picture at `path` with its header and palette read; nothing when it cannot be opened or
    // is no PCX this reader decodes. With `copy`, the stream reads the whole file in order and
    // hands every byte to it as it goes (a false return marks the stream failed): the bytes
    // decoded are then exactly the bytes copied. When the header asks for more than we hold,
    // `limit` (if given) is set to the limit it breaks.
    static std::unique_ptr<PcxRowStream> open(
        const std::string& path, std::function<bool(std::span<const std::uint8_t>)> copy = {},
        std::string_view* limit = nullptr);
    // The same for a file already open; `path` above is opened as a ReadableFile. When a read
    // fails, `readError` (if given) is set to its errno value.
    static std::unique_ptr<PcxRowStream> open(
        std::unique_ptr<const FileSource> file,
        std::function<bool(std::span<const std::uint8_t>)> copy = {},
        std::string_view* limit = nullptr, int* readError = nullptr);
    ~PcxRowStream() override;

    std::int32_t width() const override;
    std::int32_t height() const override;
    PixelFormat pixelFormat() const override;
    const std::vector<Rgb>& palette() const override;
    Band nextBand() override;
    Band nextRgbBand() override;
    Band nextRgbSource() override;
    std::size_t rgbSourceStride() const override;
    RgbRowMaker rgbRowMaker() const override;

    // With a copy: decodes what is left, copies the rest of the file and checks that the palette
    // read first belongs to the bytes copied. False when the file could not be read to the end as
    // it was when opened, it changed meanwhile, or the copy refused bytes.
    bool finish();
    // Why finish() failed: the errno value of the first read that failed (0: none), and whether
    // the file changed while it was read (it ended early, or its palette is not the one read).
    int readError() const;
    bool changed() const;
    // The damage decodePcx would report (see PictureRows::warnings).
    std::vector<std::string> warnings() override;

  private:
    bool leavesWeavingToWriter() const;
    struct State;
    explicit PcxRowStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class PcxReader {
  public:
    PcxReader() = default;

    bool loadFromFile(const std::string& path);

    // The picture of the last successful load; none after a failed one.
    const std::optional<RasterImage>& image() const { return image_; }
    std::optional<RasterImage> takeImage() { return std::exchange(image_, std::nullopt); }
    // After a failed load, the limit of ours the picture breaks; empty when it is damage instead.
    std::string_view limit() const { return limit_; }
    // After a successful load, the damage it read past (see decodePcx).
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    std::optional<RasterImage> image_;
    std::string_view limit_;
    std::vector<std::string> warnings_;
};

}  // namespace tessivane
