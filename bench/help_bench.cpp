// The embedded documents: the first opening of the Help window (unpack, write, parse and lay out
// the guide), a later opening, and the About window's first opening, with the guide's parts.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
#include <cstdlib>
#include <memory>

#include "base/resources.h"
#include "help/packed_stream.h"
#include "help/rtf_document.h"
#include "help/ui/about_window.h"
#include "help/ui/help_window.h"
#include "help/ui/rich_text_view.h"
#include "help/ui/rtf_text_builder.h"

namespace {

using namespace tessivane;

// Lays the document out at the view's width, as the first paint would.
void layOut(HelpWindow& help) {
    QTextDocument* document = help.view()->document();
    // Asking for documentSize() makes Qt finish its lazy layout of the whole text; without the
    // call that work would fall outside the measurement.
    benchmark::DoNotOptimize(document->documentLayout()->documentSize());
}

// Every iteration builds its own HelpWindow, so construction, showing, layout and one pass of
// pending events are all timed.
void BM_HelpFirstOpening(benchmark::State& state) {
    QWidget owner;
    for (auto _ : state) {
        auto help = std::make_unique<HelpWindow>(&owner);
        help->showWindow();
        layOut(*help);
        QApplication::processEvents();
        // Destroying the window is kept off the clock, and it happens before the next window is
        // built.
        state.PauseTiming();
        help.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HelpFirstOpening)->Unit(benchmark::kMillisecond);

void BM_HelpLaterOpening(benchmark::State& state) {
    QWidget owner;
    // Declared after owner, so it is destroyed first; both live on the stack, and a Qt parent must
    // not outlive-delete such a child.
    HelpWindow help(&owner);
    help.showWindow();
    layOut(help);
    for (auto _ : state) {
        // Closing is inside the timed part, so the result is a close and reopen of a window
        // already laid out once.
        help.close();
        help.showWindow();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_HelpLaterOpening)->Unit(benchmark::kMicrosecond);

void BM_AboutFirstOpening(benchmark::State& state) {
    QWidget owner;
    for (auto _ : state) {
        auto about = std::make_unique<AboutWindow>(&owner);
        // The opening counts as done only when picture() is no longer null, so events are
        // processed until then and that wait is timed.
        about->showWindow();
        while (about->picture().isNull()) QApplication::processEvents();
        state.PauseTiming();
        about.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AboutFirstOpening)->Unit(benchmark::kMillisecond);

void BM_UnpackGuide(benchmark::State& state) {
    const auto raw = loadStreamResource("STREAM1");
    for (auto _ : state) benchmark::DoNotOptimize(unpackStream(raw));
    // The rate is in unpacked bytes; one more unpacking, after the timed loop, supplies the size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(unpackStream(raw)->size()));
}
BENCHMARK(BM_UnpackGuide)->Unit(benchmark::kMillisecond);

void BM_ParseGuide(benchmark::State& state) {
    const auto rtf = unpackStream(loadStreamResource("STREAM1")).value_or(std::vector<uint8_t>{});
    // The view borrows the bytes of rtf, which must stay alive and unchanged through the loop.
    const std::string_view text(reinterpret_cast<const char*>(rtf.data()), rtf.size());
    for (auto _ : state) benchmark::DoNotOptimize(parseRtf(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_ParseGuide)->Unit(benchmark::kMillisecond);

void BM_BuildGuideDocument(benchmark::State& state) {
    const auto rtf = unpackStream(loadStreamResource("STREAM1")).value_or(std::vector<uint8_t>{});
    const RtfDocument guide =
        parseRtf(std::string_view(reinterpret_cast<const char*>(rtf.data()), rtf.size()));
    // Parsing is already done here; creating, filling, laying out and destroying the document are
    // timed.
    for (auto _ : state) {
        QTextDocument document;
        buildTextDocument(guide, document);
        // Without a text width the paragraphs would not wrap, and the layout would be cheaper than
        // a real one.
        document.setTextWidth(800);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}
BENCHMARK(BM_BuildGuideDocument)->Unit(benchmark::kMillisecond);

// A large word-processor-like document: 2 MB of formatted text.
void BM_ParseLargeDocument(benchmark::State& state) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}";
    // The size is tested before each append: 45 header bytes and 16807 paragraphs of 119 bytes
    // give 2000078, then the closing brace makes 2000079.
    while (rtf.size() < 2'000'000) {
        rtf +=
            "\\pard\\li200\\sa120 Some {\\b bold} and {\\i italic} text with caf\\'e9 and "
            "\\u8364? signs, more words to fill the line.\\par\n";
    }
    rtf += "}";
    for (auto _ : state) benchmark::DoNotOptimize(parseRtf(rtf));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_ParseLargeDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin on construction; a value already
    // in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // QApplication has by now removed the Qt options it knows from argv, leaving the rest for the
    // benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
