/*
 * Finds the icon's bytes and decodes them through QPixmap, returning a null QIcon if either step
 * fails.
 */
#include "ui/program_icon.h"

#include <QPixmap>

#include "base/resources.h"

namespace tessivane {

QIcon programIcon() {
    const auto bytes = findResource("ICON0", ResourceType::icon);
    if (!bytes) return QIcon();
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes->data(), static_cast<uint>(bytes->size()))) return QIcon();
    return QIcon(pixmap);
}

}  // namespace tessivane
