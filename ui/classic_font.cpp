/*
 * Builds the interface font, registering its fallback families with Qt on the first call.
 */
#include "ui/classic_font.h"

#include <QStringList>

namespace tessivane {

QFont classicFont() {
    // A static initialiser runs once, so repeated calls don't append the same families again;
    // their order is the order of preference.
    static const bool registered = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)registered;
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

}  // namespace tessivane
