/*
 * Redirects two QSettings formats in two scopes, four paths in all; QSettings objects already
 * constructed keep their old paths.
 */
#include "ui/no_settings.h"

#include <QSettings>

namespace tessivane {

void keepNoSettings() {
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null/no-settings"));
    }
}

}  // namespace tessivane
