// Decoding the picture a command was given, with one clear line when that cannot be done.
#pragma once

#include <optional>
#include <string>

#include "cli/console.h"
#include "image/raster_image.h"

namespace tessivane::cli {

// `command` names the command in the message: "tessivane-cli decode: a.pcx: no such file".
std::optional<RasterImage> loadPictureOrSay(const std::string& path, Console& console,
                                            const std::string& command = "");

}  // namespace tessivane::cli
