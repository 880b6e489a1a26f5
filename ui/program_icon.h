// The program icon, from the embedded ICON0 resource.
#pragma once

#include <QIcon>

namespace tessivane {

QIcon programIcon();

}  // namespace tessivane
