// Shared pieces of the widget tests: temporary folders, pictures on disk, clicks, and a scripted
// stand-in for the colour dialog. The application object comes from qt_test_app.cpp.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "image/raster_image.h"
#include "image/ui/color_chooser.h"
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

// The next scripted answer; an empty queue answers Cancel.
template <typename T>
std::optional<T> takeFirst(std::deque<std::optional<T>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<T> answer = answers.front();
    answers.pop_front();
    return answer;
}

// Colour answers from a queue, recording the colour each asking preselected.
struct ColorScript {
    std::deque<std::optional<SplitColor>> colorAnswers;
    std::vector<SplitColor> preselectedColors;

    std::optional<SplitColor> answerColor(SplitColor preselected) {
        preselectedColors.push_back(preselected);
        return takeFirst(colorAnswers);
    }
};

class ScriptedColors : public ColorChooser, public ColorScript {
  public:
    std::optional<SplitColor> chooseColor(QWidget*, SplitColor preselected) override {
        return answerColor(preselected);
    }
};

}  // namespace tessivane::test
