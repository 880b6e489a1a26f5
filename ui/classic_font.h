// The font every window of the program is drawn in.
#pragma once

#include <QFont>

namespace tessivane {

// "MS Sans Serif" at 8 points. Where it is missing (any Linux desktop) Qt takes the first of a
// few stand-ins with close metrics, so the fixed pixel layout still fits its texts.
QFont classicFont();

}  // namespace tessivane
