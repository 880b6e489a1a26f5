// The shape of a window cut from a bitmap: everything that is not white.
#pragma once

#include <QImage>
#include <QRegion>

namespace tessivane {

// Row by row, each run of pixels other than 0xFFFFFF becomes a one-pixel-high rectangle.
QRegion opaqueRegion(const QImage& bitmap);

}  // namespace tessivane
