#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "image/pcx_writer.h"

namespace tessivane::test {

namespace {

// Every widget test needs one application object for the whole run.
class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "tessivane_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// An empty queue answers Cancel.
template <typename T>
std::optional<T> takeFirst(std::deque<std::optional<T>>& answers) {
    if (answers.empty()) return std::nullopt;
    const bool given = answers.front().has_value();
    T value = given ? *answers.front() : T{};
    answers.pop_front();
    if (!given) return std::nullopt;
    return value;
}

}  // namespace

void writePcx(const RasterImage& picture, const std::string& path) {
    ASSERT_TRUE(writePcxFile(picture, path)) << path;
}

void clickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

std::optional<QString> ScriptedDialogs::chooseImageFile(QWidget*, const QString& initialName) {
    imageInitialNames.push_back(initialName);
    return takeFirst(imageAnswers);
}

std::optional<QString> ScriptedDialogs::chooseOutputFile(QWidget*, const QString& initialName) {
    outputInitialNames.push_back(initialName);
    return takeFirst(outputAnswers);
}

std::optional<QString> ScriptedDialogs::chooseFontFile(QWidget*) {
    return takeFirst(fontAnswers);
}

std::optional<SplitColor> ScriptedDialogs::chooseColor(QWidget*, SplitColor preselected) {
    preselectedColors.push_back(preselected);
    return takeFirst(colorAnswers);
}

}  // namespace tessivane::test
