#include "ui/no_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace tessivane {
namespace {

// The test programs' application calls keepNoSettings() as the program does: a file dialog that
// visited a folder leaves no history, and Qt's own settings file lies where nothing can be made.
TEST(NoSettings, TheFileDialogsHistoryIsWrittenNowhere) {
    keepNoSettings();
    QTemporaryDir visited;
    ASSERT_TRUE(visited.isValid());
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(visited.path());
        dialog.show();
        dialog.reject();
    }
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings qt(format, QSettings::UserScope, QStringLiteral("QtProject"));
        EXPECT_TRUE(qt.fileName().startsWith(QStringLiteral("/dev/null/")))
            << qt.fileName().toStdString();
        qt.setValue(QStringLiteral("FileDialog/lastVisited"), visited.path());
        qt.sync();
        EXPECT_FALSE(QFileInfo::exists(qt.fileName()));
    }
}

}  // namespace
}  // namespace tessivane
