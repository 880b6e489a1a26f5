// A picture turned into an engine-ready PCX for a font: the glyph scan says which columns are
// separators, the picture layer does the pixel work.
#pragma once

#include "image/engine_ready.h"
#include "image/raster_image.h"

namespace tessivane {

// Any decoded picture to an engine-ready PCX that cuts into the glyphs the picture does: with a
// split colour, the separator columns are those the glyph scan finds (`separatorColumns` of the
// options given is ignored). Pictures of 255 colours or fewer besides the transparent one keep
// their colours exactly.
EngineReadyResult convertToEngineReady(const RasterImage& picture,
                                       const EngineReadyOptions& options = {});

// The smallest `Colors` value whose palette bank holds `glyphColors` entries; a multiple of 16
// (or 255), so engines that take Colors literally agree.
int smallestColorsFor(int glyphColors);

}  // namespace tessivane
