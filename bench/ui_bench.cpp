// Benchmarks of the desktop program on the offscreen platform.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "fontgen/ui/face_strip_dialog.h"
#include "fontgen/ui/main_panel.h"
#include "fontgen/ui/sample_text_box.h"
#include "image/pcx_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tessivane;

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
    test::TempDir folder;
    const std::string path = folder.path() + "/large.pcx";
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
    test::TempDir folder;
    const std::string image = folder.path() + "/strip.pcx";
    if (!writePcxFile(strip(4000, 32, 19), image)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    MainPanel panel;
    auto prompts = std::make_unique<NoPrompts>();
    NoPrompts* counted = prompts.get();
    panel.setRunPrompts(std::move(prompts));
    panel.setImagePath(QString::fromStdString(image));
    panel.setOutputPath(QString::fromStdString(folder.path() + "/strip.fnt"));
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

// A panel shown with a 200-glyph strip, the split colour chosen and 199 symbols typed.
struct TypingPanel {
    explicit TypingPanel(const std::string& folder) {
        const std::string image = folder + "/typing.pcx";
        ok = writePcxFile(strip(200 * 9, 24, 8), image);
        panel.show();
        panel.setImagePath(QString::fromStdString(image));
        panel.swatch()->setSplitColor(makeSplitColor(255, 0, 255));
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        QString symbols;
        for (int i = 0; i < 199; ++i) symbols += alphabet[i % alphabet.size()];
        panel.symbolsBox()->setPlainText(symbols);
        panel.symbolsBox()->moveCursor(QTextCursor::End);
        QApplication::processEvents();
    }
    MainPanel panel;
    bool ok = false;
};

// One keystroke in the symbols box until the boxes, the status line and the symbols box are
// painted again: the pairing, the 200 boxes and their labels, the marks. Under 16 ms keeps up
// with a 60 Hz screen.
void BM_TypeASymbolUntilRepainted(benchmark::State& state) {
    test::TempDir folder;
    TypingPanel typing(folder.path());
    if (!typing.ok) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    QPlainTextEdit* box = typing.panel.symbolsBox();
    for (auto _ : state) {
        box->insertPlainText(QStringLiteral("z"));
        typing.panel.repaint();
        typing.panel.preview()->pictureControl()->repaint();
        state.PauseTiming();
        box->textCursor().deletePreviousChar();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (typing.panel.glyphSpans().size() != 200) state.SkipWithError("the strip did not cut");
}
BENCHMARK(BM_TypeASymbolUntilRepainted)->Unit(benchmark::kMillisecond);

// The same with an FNT v2 output: each keystroke also builds the .def and .sff in memory and
// loads them back for the sample, as Generate would write them.
void BM_TypeASymbolUntilRepaintedV2(benchmark::State& state) {
    test::TempDir folder;
    TypingPanel typing(folder.path());
    typing.panel.setOutputPath(QString::fromStdString(folder.file("typing.def")));
    typing.panel.resize(MainPanel::kWidth, MainPanel::kHeight + 200);
    QApplication::processEvents();
    if (!typing.ok || !typing.panel.sampleTextBox()->message().isEmpty()) {
        state.SkipWithError("no sample drawn");
        return;
    }
    QPlainTextEdit* box = typing.panel.symbolsBox();
    for (auto _ : state) {
        box->insertPlainText(QString::fromUtf8("\xD0\x96"));
        typing.panel.repaint();
        typing.panel.preview()->pictureControl()->repaint();
        state.PauseTiming();
        box->textCursor().deletePreviousChar();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (typing.panel.glyphSpans().size() != 200) state.SkipWithError("the strip did not cut");
}
BENCHMARK(BM_TypeASymbolUntilRepaintedV2)->Unit(benchmark::kMillisecond);

// The core's warnings checked once the typing pauses: the picture judged as the engine decodes
// it, the counts, the fields; paid once per pause, not per keystroke.
void BM_WarningsCheckAfterTyping(benchmark::State& state) {
    test::TempDir folder;
    TypingPanel typing(folder.path());
    if (!typing.ok) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    QPlainTextEdit* box = typing.panel.symbolsBox();
    for (auto _ : state) {
        state.PauseTiming();
        box->insertPlainText(QStringLiteral("z"));
        state.ResumeTiming();
        typing.panel.flushWarnings();
        state.PauseTiming();
        box->textCursor().deletePreviousChar();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarningsCheckAfterTyping)->Unit(benchmark::kMillisecond);

// One zoom step on a 4096-pixel-wide strip, the preview repainted at the new zoom.
void BM_ZoomStepOnAWideStrip(benchmark::State& state) {
    test::TempDir folder;
    const std::string image = folder.path() + "/wide.pcx";
    if (!writePcxFile(strip(4096, 32, 19), image)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    MainPanel panel;
    panel.show();
    panel.setImagePath(QString::fromStdString(image));
    panel.swatch()->setSplitColor(makeSplitColor(255, 0, 255));
    QApplication::processEvents();
    PicturePreview* preview = panel.preview();
    int zoom = 1;
    for (auto _ : state) {
        zoom = zoom == PicturePreview::kMaxZoom ? 1 : zoom + 1;
        preview->setZoom(zoom, QPoint(130, 100));
        preview->viewport()->repaint();
    }
    if (preview->pictureWidth() != 4096) state.SkipWithError("the picture did not arrive");
}
BENCHMARK(BM_ZoomStepOnAWideStrip)->Unit(benchmark::kMillisecond);

// Forty characters of sample text drawn as the engine draws them, onto the canvas.
void BM_SampleTextOfFortyCharacters(benchmark::State& state) {
    test::TempDir folder;
    TypingPanel typing(folder.path());
    if (!typing.ok) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    typing.panel.resize(MainPanel::kWidth + 300, MainPanel::kHeight + 300);
    QApplication::processEvents();
    QLineEdit* text = typing.panel.sampleTextBox()->textBox();
    const QString forty = QStringLiteral("The quick brown fox jumps over the lazy ");
    const QString other = QStringLiteral("THE QUICK BROWN FOX JUMPS OVER THE LAZY ");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        text->setText(flip ? forty : other);
        typing.panel.sampleTextBox()->canvas()->repaint();
    }
    if (typing.panel.sampleTextBox()->canvas()->image().isNull()) {
        const std::string why =
            "nothing was drawn: " + typing.panel.sampleTextBox()->message().toStdString();
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_SampleTextOfFortyCharacters)->Unit(benchmark::kMillisecond);

// The face strip dialog's preview after a change, 95 printable ASCII symbols of DejaVu Sans at
// 24 pixels. Arg 0: the pixel size changed (24 and 25 in turn), mono; 1: the same in gray with a
// 2-pixel outline and a shadow; 2: the family named changed ("DejaVu Sans" and "DejaVu
// Sans:bold" in turn: fontconfig asked, the face read). Arg 1: 1 measures from the change until
// the strip is shown, the settling pause included (goal: within 100 ms), 0 the drawing alone.
void BM_FaceStripPreviewAfterAChange(benchmark::State& state) {
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(face)) {
        state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
        return;
    }
    FaceStripDialog dialog;
    dialog.show();
    dialog.faceBox()->setText(QString::fromStdString(face));
    if (state.range(0) == 1) {
        dialog.modeBox()->setCurrentIndex(1);
        dialog.outlineBox()->setValue(2);
        dialog.shadowBox()->setChecked(true);
    }
    dialog.flushPreview();
    QApplication::processEvents();
    const bool paused = state.range(1) == 1;
    QEventLoop shown;
    QObject::connect(&dialog, &FaceStripDialog::previewUpdated, &shown, &QEventLoop::quit);
    int size = 24;
    for (auto _ : state) {
        size = size == 24 ? 25 : 24;
        if (state.range(0) == 2) {
            dialog.faceBox()->setText(size == 24 ? QStringLiteral("DejaVu Sans")
                                                 : QStringLiteral("DejaVu Sans:bold"));
        } else {
            dialog.pixelSizeBox()->setValue(size);
        }
        if (paused) {
            shown.exec();
        } else {
            dialog.flushPreview();
        }
        dialog.canvas()->repaint();
    }
    if (!dialog.strip()) {
        const std::string why = "nothing was drawn: " + dialog.message().toStdString();
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_FaceStripPreviewAfterAChange)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
