#include "fontgen/font_format.h"

#include <algorithm>

#include "base/ascii.h"
#include "fontgen/fnt_v1/fnt_v1_format.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"

namespace tessivane {

const FontFormat& fontFormatFor(std::string_view outputPath) {
    struct Claim {
        std::string_view extension;  // lower case, with its dot
        const FontFormat* format;
    };
    // One line a format; a font of two files is claimed by the extension of the one named.
    static const Claim claims[] = {
        {".fnt", &fntV1Format()},
        {".def", &fntV2Format()},
    };
    const std::size_t slash = outputPath.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? outputPath : outputPath.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        const std::string extension = toLowerAscii(name.substr(dot));
        for (const Claim& claim : claims)
            if (claim.extension == extension) return *claim.format;
    }
    return fntV1Format();
}

bool isFntV2Path(std::string_view path) {
    return &fontFormatFor(path) == &fntV2Format();
}

}  // namespace tessivane
