#include "cli/picture_input.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "base/file_read.h"
#include "base/system_message.h"
#include "cli/inspect_output.h"
#include "image/pcx_reader.h"
#include "image/picture_formats.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

// Why the file cannot be a picture before any decoding, in the system's words where it has some;
// empty when it is a regular file that can be opened.
std::string unopenable(const std::string& path) {
    switch (const int error = ReadableFile(path).error()) {
        case 0:
            return {};
        case ENOENT:
            return "no such file";
        case EISDIR:
            return "is a directory, not a picture";
        case ENODEV:
            return "is not a regular file";
        default:
            return systemMessage(error);
    }
}

void sayNotAPictureFile(const std::string& prefix, const std::string& path, Console& console) {
    const std::string ext = pictureExtension(path);
    console.err << prefix << displayText(path) << ": not a picture file tessivane reads ("
                << (ext.empty() ? std::string("no extension")
                                : "extension \"" + displayText(ext) + "\"")
                << ")\n";
}

std::string prefixOf(const std::string& command) {
    return "tessivane-cli" + (command.empty() ? "" : " " + command) + ": ";
}

// The first bytes of a file, for telling its format; empty when it cannot be read.
std::vector<std::uint8_t> firstBytesOf(const std::string& path) {
    std::vector<std::uint8_t> head(kPictureSignatureBytes);
    const ReadableFile file(path);
    head.resize(file.error() == 0 ? file.readAt(head.data(), head.size(), 0).count : 0);
    return head;
}

}  // namespace

bool streamsAsPcx(const std::string& path) {
    return pictureExtension(path) == ".pcx" &&
           choosePictureFormat(".pcx", firstBytesOf(path), nullptr) == &pictureFormats().front();
}

std::optional<RasterImage> loadPictureOrSay(const std::string& path, Console& console,
                                            const std::string& command) {
    const std::string prefix = prefixOf(command);
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return std::nullopt;
    }
    PictureDelivery delivery = loadPictureFile(path);
    if (!delivery.delivered) {
        sayNotAPictureFile(prefix, path, console);
        return std::nullopt;
    }
    if (!delivery.picture || delivery.picture->empty()) {
        console.err << prefix << displayText(path) << ": "
                    << (delivery.limit.empty() ? std::string("the picture does not decode")
                                               : "it is too large: " + std::string(delivery.limit))
                    << '\n';
        return std::nullopt;
    }
    sayPictureWarnings(path, delivery.warnings, console, command);
    return std::move(delivery.picture);
}

void sayPictureWarnings(const std::string& path, const std::vector<std::string>& warnings,
                        Console& console, const std::string& command) {
    for (const std::string& warning : warnings)
        console.err << prefixOf(command) << "warning: " << displayText(path) << ": " << warning
                    << '\n';
}

namespace {

// A decoded picture that hands out its own rows.
class OwnedRasterRows final : public PictureRows {
  public:
    explicit OwnedRasterRows(RasterImage image) : image_(std::move(image)), rows_(image_) {}
    std::int32_t width() const override { return rows_.width(); }
    std::int32_t height() const override { return rows_.height(); }
    PixelFormat pixelFormat() const override { return rows_.pixelFormat(); }
    const std::vector<Rgb>& palette() const override { return rows_.palette(); }
    Band nextBand() override { return rows_.nextBand(); }

  private:
    RasterImage image_;
    RasterRows rows_;
};

}  // namespace

std::unique_ptr<PictureRows> openPictureRowsOrSay(const std::string& path, Console& console,
                                                  const std::string& command) {
    if (!streamsAsPcx(path)) {
        std::optional<RasterImage> picture = loadPictureOrSay(path, console, command);
        if (!picture) return nullptr;
        return std::make_unique<OwnedRasterRows>(std::move(*picture));
    }
    const std::string prefix = prefixOf(command);
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return nullptr;
    }
    std::string_view limit;
    std::unique_ptr<PcxRowStream> stream = PcxRowStream::open(path, {}, &limit);
    if (!stream) {
        console.err << prefix << displayText(path) << ": "
                    << (limit.empty() ? std::string("the picture does not decode")
                                      : "it is too large: " + std::string(limit))
                    << '\n';
    }
    return stream;
}

std::unique_ptr<PcxRowStream> openPcxOrSay(const std::string& path, Console& console,
                                           const std::string& command) {
    const std::string prefix = prefixOf(command);
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return nullptr;
    }
    auto file = std::make_unique<ReadableFile>(path);
    std::string why;
    std::string_view limit;
    std::unique_ptr<PcxRowStream> stream;
    if (file->error() != 0) {
        why = systemMessage(file->error());
    } else if (file->size() > RasterImage::kMaxFileBytes) {
        why = "the file is larger than any picture Tessivane can hold";
    } else if (stream = PcxRowStream::open(std::move(file), {}, &limit); !stream) {
        why = limit.empty() ? std::string("it does not decode as a PCX picture")
                            : "it is too large: " + std::string(limit);
    } else if (stream->width() <= 0 || stream->height() <= 0) {
        why = "the picture is empty";
        stream.reset();
    }
    if (!stream) console.err << prefix << displayText(path) << ": " << why << '\n';
    return stream;
}

SplitColor pixelColorOf(PictureRows& rows, std::int32_t x, std::int32_t y) {
    std::int32_t top = 0;
    for (PictureRows::Band band = rows.nextBand(); band.count > 0; band = rows.nextBand()) {
        if (y < top + static_cast<std::int32_t>(band.count)) {
            // A one-row picture of that row gives the colour exactly as the whole picture would.
            std::optional<RasterImage> row =
                RasterImage::create(rows.width(), 1, rows.pixelFormat());
            if (!row) return 0;
            std::memcpy(row->row(0), band.rows + static_cast<std::size_t>(y - top) * rows.stride(),
                        rows.stride());
            row->palette() = rows.palette();
            return row->pixelColor(x, 0);
        }
        top += static_cast<std::int32_t>(band.count);
    }
    return 0;
}

PictureFile readPictureOrSay(const std::string& path, Console& console, const std::string& command,
                             const PictureSizeCheck& refuseSize, bool sayWarnings) {
    const std::string prefix = prefixOf(command);
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return {};
    }
    const std::string ext = pictureExtension(path);
    if (!readsPictureExtension(ext)) {
        sayNotAPictureFile(prefix, path, console);
        return {};
    }
    PictureFile file = readPictureFile(path, refuseSize);
    if (!file.picture) {
        // The loader's sentence, in the command line's lower-case style.
        std::string why = file.failure;
        if (!why.empty() && why.back() == '.') why.pop_back();
        if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] + 32);
        console.err << prefix << displayText(path) << ": " << why << '\n';
    }
    if (sayWarnings) sayPictureWarnings(path, file.warnings, console, command);
    return file;
}

}  // namespace tessivane::cli
