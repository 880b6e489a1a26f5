// The glyph scan: cutting a strip picture into glyphs between separator columns.
#pragma once

#include <string_view>
#include <vector>

#include "fontgen/glyph_entry.h"
#include "image/raster_image.h"

namespace tessivane {

// A separator column has every pixel equal to `splitColor`; a glyph is a maximal run of other
// columns. Glyph g (counted from the left) gets symbols[g]; glyphs without a symbol give nothing,
// symbols without a glyph are left over. Entries come in left-to-right order.
std::vector<GlyphEntry> scanGlyphs(const RasterImage& image, std::string_view symbols,
                                   SplitColor splitColor);

}  // namespace tessivane
