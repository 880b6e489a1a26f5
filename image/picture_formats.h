// The picture formats Tessivane reads, in one table: the loader, the preview, the open dialog and
// the command line's help all take their lists from it. A new format is a reader and one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/raster_image.h"

namespace tessivane {

// What a reader made of a file's bytes.
struct DecodedPicture {
    std::optional<RasterImage> picture;  // none when it does not decode
    // When the header asks for more than we hold: which limit, as a message says it.
    std::string_view limit;
    // Damage the reader read past, one sentence each without the full stop: "the picture's data
    // ends early: 3 of 10 rows".
    std::vector<std::string> warnings;
};

// A picture's size as its header gives it, before anything is decoded.
struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

struct PictureFormat {
    std::string_view name;                       // for dialogs and help: "PCX Bitmap", "PNG"
    std::string_view article;                    // for messages: "a PCX picture"
    std::array<std::string_view, 2> extensions;  // lower case with the dot; the second may be ""
    // Whether a file's first bytes (up to kPictureSignatureBytes of them) are this format's.
    bool (*recognises)(std::span<const std::uint8_t> head);
    DecodedPicture (*decode)(std::span<const std::uint8_t> file);
    // The size the header claims; null where the format has none to read cheaply (an icon).
    std::optional<PictureSize> (*measure)(std::span<const std::uint8_t> file);
    // Slow enough to be decoded on the preview's worker thread, the window staying responsive.
    bool decodesSlowly;
    // A file of this format that fails to decode still empties the preview.
    bool failureEmptiesPreview;
};

constexpr std::size_t kPictureSignatureBytes = 16;

// Every format, PCX first.
std::span<const PictureFormat> pictureFormats();

// The format read for an extension as pictureExtension gives it (".pcx"); null when none is.
const PictureFormat* pictureFormatForExtension(std::string_view extension);
// The format whose first bytes these are; null when none claims them.
const PictureFormat* pictureFormatOfContent(std::span<const std::uint8_t> head);

// The format to decode a file with: the one its content shows where that differs from its
// extension's (then `warning` says so), else its extension's. Null for an extension no reader
// takes.
const PictureFormat* choosePictureFormat(std::string_view extension,
                                         std::span<const std::uint8_t> head, std::string* warning);

// Every extension read, in the table's order: ".pcx, .png, .bmp, .ico, .jpg and .jpeg".
std::string readablePictureExtensions();
// The same for a command's help: "(.pcx, .png, .bmp, .ico, .jpg, .jpeg)".
std::string pictureExtensionsForHelp();

}  // namespace tessivane
