/*
 * Works out a picture's separator columns from its glyphs and picks the Colors value for a glyph's
 * colour count.
 */
#include "fontgen/engine_ready_conversion.h"

#include <vector>

#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/glyph_scan.h"

namespace tessivane {

EngineReadyResult convertToEngineReady(const RasterImage& picture,
                                       const EngineReadyOptions& options) {
    EngineReadyOptions withColumns = options;
    withColumns.separatorColumns.clear();
    if (options.splitColor && !picture.empty()) {
        // Every column outside the glyphs is a separator.
        std::int32_t x = 0;
        // Needs the spans from left to right: in a picture 10 wide, glyphs at 2 (width 3) and 6
        // (width 2) give separators 0, 1, 5, 8 and 9.
        for (const GlyphSpan& glyph : findGlyphs(picture, *options.splitColor)) {
            for (; x < glyph.x; ++x) withColumns.separatorColumns.push_back(x);
            x = glyph.x + glyph.width;
        }
        for (; x < picture.width(); ++x) withColumns.separatorColumns.push_back(x);
    }
    return remapToEngineReady(picture, withColumns);
}

int smallestColorsFor(int glyphColors) {
    // Tries 16, 32 and so on up to 240; 255 is the answer when none of them is enough.
    for (int colors = 16; colors < 255; colors += 16)
        if (paletteBankSize(colors) >= glyphColors) return colors;
    return 255;
}

}  // namespace tessivane
