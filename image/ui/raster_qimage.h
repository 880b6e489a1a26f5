// Turning a RasterImage into a QImage the widgets can paint.
#pragma once

#include <QImage>

#include "image/raster_image.h"

namespace tessivane {

// An RGB32 copy of the picture (indexed formats through their palette); a null QImage for an
// empty picture. Painting an RGB32 image needs no conversion, so large pictures scroll smoothly.
QImage toQImage(const RasterImage& picture);

}  // namespace tessivane
