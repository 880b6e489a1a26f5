// Benchmarks of the desktop program on the offscreen platform.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "fontgen/ui/main_panel.h"
#include "image/pcx_writer.h"

namespace {

using namespace tessivane;

struct TempFolder {
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessivane-bench-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path = made;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Glyphs of `glyphWidth` columns in palette colour 2, each after a separator column in colour 1.
RasterImage strip(int width, int height, int glyphWidth) {
    RasterImage picture = *RasterImage::create(width, height, PixelFormat::indexed8);
    picture.palette()[1] = {255, 0, 255};
    picture.palette()[2] = {20, 200, 90};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) row[x] = x % (glyphWidth + 1) == 0 ? 1 : 2;
    }
    return picture;
}

class NoPrompts : public RunPrompts {
  public:
    bool confirmRetry(const RetryQuestion&) override { return false; }
    void reportImageMissing(const std::string&) override {}
    void reportWritten(const std::vector<std::string>&) override { ++written; }
    void reportFailure(const std::string&) override {}
    int written = 0;
};

// The very first window of the process also pays for fonts, styles and the platform: the figure
// a user waits for at start-up.
void BM_FirstMainWindowInProcess(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow window;
        window.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FirstMainWindowInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartToShownMainWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        window->show();
        QApplication::processEvents();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToShownMainWindow)->Unit(benchmark::kMillisecond);

// Arg 0: a font-like strip (long runs); arg 1: noise, where almost every byte is its own run.
void BM_LoadLargePcxIntoPreview(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.path + "/large.pcx";
    RasterImage picture = strip(4096, 4096, 31);
    if (state.range(0) == 1) {
        std::uint32_t seed = 12345;
        for (auto& byte : picture.bytes()) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    if (!writePcxFile(picture, path)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    PicturePreview preview;
    preview.resize(260, 245);
    preview.show();
    QApplication::processEvents();
    for (auto _ : state) {
        preview.loadPicture(QString::fromStdString(path));
        preview.repaint();
        QApplication::processEvents();
    }
    if (preview.pictureHeight() != 4096) state.SkipWithError("the picture did not arrive");
}
BENCHMARK(BM_LoadLargePcxIntoPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GenerateStripInWindow(benchmark::State& state) {
    TempFolder folder;
    const std::string image = folder.path + "/strip.pcx";
    if (!writePcxFile(strip(4000, 32, 19), image)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    MainPanel panel;
    auto prompts = std::make_unique<NoPrompts>();
    NoPrompts* counted = prompts.get();
    panel.setRunPrompts(std::move(prompts));
    panel.setImagePath(QString::fromStdString(image));
    panel.setOutputPath(QString::fromStdString(folder.path + "/strip.fnt"));
    QString symbols;
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < 200; ++i) symbols += alphabet[i % alphabet.size()];
    panel.symbolsBox()->setPlainText(symbols);
    panel.swatch()->setSplitColor(makeSplitColor(255, 0, 255));
    for (auto _ : state) panel.generate();
    if (counted->written != static_cast<int>(state.iterations())) {
        state.SkipWithError("a run did not write the font");
    }
}
BENCHMARK(BM_GenerateStripInWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
