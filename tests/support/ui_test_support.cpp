#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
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

RasterImage makeStrip(int glyphs, int glyphWidth, int height) {
    const int width = glyphs * (glyphWidth + 1) + 1;
    RasterImage strip = *RasterImage::create(width, height, PixelFormat::indexed8);
    strip.palette()[1] = {255, 0, 255};
    for (int i = 0; i < glyphs; ++i) {
        const int index = 2 + i % 250;
        strip.palette()[index] = {static_cast<std::uint8_t>(10 + i % 200),
                                  static_cast<std::uint8_t>(40 + (i * 7) % 200),
                                  static_cast<std::uint8_t>(90 + (i * 13) % 160)};
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = strip.row(y);
        for (int x = 0; x < width; ++x) {
            const int inGlyph = x % (glyphWidth + 1);
            row[x] = inGlyph == 0 ? 1 : static_cast<std::uint8_t>(2 + (x / (glyphWidth + 1)) % 250);
        }
    }
    return strip;
}

void writePcx(const RasterImage& picture, const std::string& path) {
    ASSERT_TRUE(writePcxFile(picture, path)) << path;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<QString> ScriptedDialogs::chooseImageFile(QWidget*, const QString& initialName) {
    imageInitialNames.push_back(initialName);
    return takeFirst(imageAnswers);
}

std::optional<QString> ScriptedDialogs::chooseOutputFile(QWidget*, const QString& initialName) {
    outputInitialNames.push_back(initialName);
    return takeFirst(outputAnswers);
}

std::optional<SplitColor> ScriptedDialogs::chooseColor(QWidget*, SplitColor preselected) {
    preselectedColors.push_back(preselected);
    return takeFirst(colorAnswers);
}

bool RecordingPrompts::confirmRetry() {
    calls.push_back("retry");
    if (retryAnswers.empty()) return false;
    const bool answer = retryAnswers.front();
    retryAnswers.pop_front();
    return answer;
}

void RecordingPrompts::reportImageMissing(const std::string& path) {
    calls.push_back("missing:" + path);
}

void RecordingPrompts::reportWritten() {
    calls.push_back("written");
}

void RecordingPrompts::reportFailure(const std::string& message) {
    calls.push_back("failure:" + message);
}

}  // namespace tessivane::test
