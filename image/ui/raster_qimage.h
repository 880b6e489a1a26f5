// Turning a RasterImage into a QImage the widgets can paint.
#pragma once

#include <QImage>
#include <QRect>

#include "image/raster_image.h"

namespace tessivane {

// An RGB32 copy of `area` of the picture (clipped to it; indexed formats through their palette),
// or a null QImage when nothing of the picture is inside. Painting converts only what is exposed,
// so a large picture costs nothing until it is scrolled into view.
QImage toQImage(const RasterImage& picture, QRect area);
QImage toQImage(const RasterImage& picture);

}  // namespace tessivane
