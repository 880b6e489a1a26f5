/*
 * Supplies the windows' icon as a null QIcon, which holds no picture.
 */
#include "docs/ui/program_icon.h"

namespace tessivane {

QIcon programIcon() { return QIcon(); }

}  // namespace tessivane
