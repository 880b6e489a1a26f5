// A face drawn into a strip, as `rasterize` draws it, for `generate --font` to embed at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "fontgen/rasterizer.h"

namespace tessivane::cli {

struct FaceStrip {
    std::string facePath;  // the font file the face was read from
    RasterStrip drawn;
    std::string symbols;  // the symbols drawn, as UTF-8
};

// The face named on the command line (a file or a fontconfig name) found, opened and drawn. None
// when that fails, with the reason said as "tessivane-cli COMMAND: ...". Notes and symbols left
// out are said the same way.
std::optional<FaceStrip> drawFaceStrip(const std::string& face, std::optional<std::int64_t> index,
                                       std::u32string_view symbols, const RasterOptions& options,
                                       Console& console, std::string_view command);

// --color, --outline and --shadow (each as typed, the last two empty when not given) read into
// `options`, as rasterize and generate --font read them; the usage message for the first that is
// not understood.
std::optional<std::string> readStripLooks(const std::string& color, const std::string& outline,
                                          const std::string& shadow, RasterOptions& options);

// Typed symbols (UTF-8) as characters; none when they are not UTF-8.
std::optional<std::u32string> symbolCharacters(std::string_view utf8);

}  // namespace tessivane::cli
