// Where a face named on the command line lives: a font file, or a family fontconfig knows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fontgen/rasterizer.h"

namespace tessivane {

struct FaceLocation {
    std::string path;            // the font file; empty when the face is not found
    std::int64_t faceIndex = 0;  // the face within it (a .ttc holds several)
    std::string error;           // why not, when there is no path
};

// `face` names a file when it holds a "/" or ends in a font file's extension (".ttf", ".otf",
// ".ttc", ".pcf", ".pcf.gz", ".bdf" and the like), or when a file of that name exists; otherwise
// it is a fontconfig pattern ("DejaVu Sans", "DejaVu Sans:bold"), which must match a face of that
// family: fontconfig's nearest face of another family is refused, not drawn in its place.
FaceLocation findFace(const std::string& face);

struct NamedFace {
    std::string path;                // the font file, once found
    std::unique_ptr<FontFace> face;  // opened, when FreeType could
    std::string error;               // why there is no face: fontconfig's or FreeType's reason
};

// The face a user names, found as findFace finds it and opened. A given `faceIndex` is taken;
// without one, a face found by fontconfig comes with its own, and a file's first face is taken.
NamedFace openNamedFace(const std::string& face,
                        std::optional<std::int64_t> faceIndex = std::nullopt);

}  // namespace tessivane
