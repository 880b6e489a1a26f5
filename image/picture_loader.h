// PictureLoader: decodes a picture file in the format its extension names (or its content shows).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/picture_formats.h"
#include "image/raster_image.h"

namespace tessivane {

// What a load hands to the preview. Not delivered: nothing happens (missing file, directory,
// unknown extension). Delivered with no picture: the old picture stays (a PCX, JPEG or PNG that
// fails to decode). Delivered with a picture, possibly empty (a BMP that cannot be read).
struct PictureDelivery {
    bool delivered = false;
    std::optional<RasterImage> picture;
    // When the file was refused for being larger than we hold: which limit, as a message says it
    // ("wider than 65535 pixels"). Empty for damage and for success.
    std::string_view limit;
    // What is wrong with a picture that was read all the same, one sentence each without the
    // full stop: "it holds a PNG picture, not what its extension .pcx says", "the picture's data
    // ends early: 3 of 10 rows".
    std::vector<std::string> warnings;
};

// From the last "." anywhere in the path to the end, with only A-Z lower-cased; "" without a ".".
std::string pictureExtension(std::string_view path);

// Whether a reader takes pictures of this extension (as pictureExtension gives it).
bool readsPictureExtension(std::string_view extension);

// Decodes a file's bytes in a format: the reader's result, its warnings only for a picture.
DecodedPicture decodePictureAs(const PictureFormat& format, std::span<const std::uint8_t> bytes);

// Reads a picture file by its extension, or by its content where that is another format's.
PictureDelivery loadPictureFile(const std::string& path);

// A picture file read once and decoded by its extension: the one decode whose pixels the glyph
// scan, the colour pick and the glyph boxes all use, whatever a viewer would draw. The bytes are
// kept so that a later read of the file can tell whether it was edited since.
struct PictureFile {
    std::shared_ptr<const RasterImage> picture;              // null when the file is refused
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the file as it was decoded
    std::string failure;                // why it was refused, one sentence, e.g. "No such file."
    std::vector<std::string> warnings;  // as PictureDelivery's, for a picture that was read
};

// Refuses, with a reason, what the command line refuses too: a missing file, a folder or other
// non-file, an extension no reader takes, a file that cannot be read or is too large for any
// picture, and a file that does not decode or decodes to an empty picture.
// `refuseSize`, when given, is asked about the size the header claims before anything is
// decoded: a non-empty answer refuses the file with that reason (one sentence).
using PictureSizeCheck = std::function<std::string(const PictureSize&)>;
PictureFile readPictureFile(const std::string& path, const PictureSizeCheck& refuseSize = {});
// The same decision for bytes already read, the format named by `extension` (".pcx", ...).
PictureFile decodePictureBytes(std::string_view extension, std::vector<std::uint8_t> bytes,
                               const PictureSizeCheck& refuseSize = {});

}  // namespace tessivane
