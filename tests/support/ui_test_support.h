// Shared pieces of the widget tests: a QApplication, temporary folders, pictures on disk and
// scripted stand-ins for the dialogs and the run's message boxes.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fontgen/generation_run.h"
#include "fontgen/ui/dialog_provider.h"
#include "image/raster_image.h"
#include "tests/support/strips.h"
#include "tests/support/temp_dir.h"

namespace tessivane::test {

// A private temporary folder that also names its files as QStrings.
class UiTempDir : public TempDir {
  public:
    QString qfile(const std::string& name) const { return QString::fromStdString(file(name)); }
};

void writePcx(const RasterImage& picture, const std::string& path);

// A left click exactly at `at`: QTest::mouseClick takes the point 0,0 for "the middle".
void clickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Answers the dialogs from queues; an empty queue answers Cancel. Records what each was given.
class ScriptedDialogs : public DialogProvider {
  public:
    std::deque<std::optional<QString>> imageAnswers;
    std::deque<std::optional<QString>> outputAnswers;
    std::deque<std::optional<SplitColor>> colorAnswers;
    std::deque<std::optional<QString>> fontAnswers;
    std::vector<QString> imageInitialNames;
    std::vector<QString> outputInitialNames;
    std::vector<SplitColor> preselectedColors;

    std::optional<QString> chooseImageFile(QWidget*, const QString& initialName) override;
    std::optional<QString> chooseOutputFile(QWidget*, const QString& initialName) override;
    std::optional<QString> chooseFontFile(QWidget*) override;
    std::optional<SplitColor> chooseColor(QWidget*, SplitColor preselected) override;
};

}  // namespace tessivane::test
