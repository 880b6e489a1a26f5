// The glyph scan and a whole generation run on font strips of the usual shape: black background,
// one magenta separator column before every glyph, 32 rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fontgen/generation_run.h"
#include "fontgen/glyph_scan.h"

namespace tessivane {
namespace {

constexpr std::int32_t kHeight = 32;
constexpr std::int32_t kGlyphWidth = 20;  // with its separator column
constexpr SplitColor kMagenta = makeSplitColor(255, 0, 255);

RasterImage fontStrip(std::int32_t width) {
    RasterImage image = *RasterImage::create(width, kHeight, PixelFormat::indexed8);
    image.palette()[1] = {255, 0, 255};
    image.palette()[2] = {255, 255, 255};
    for (std::int32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* row = image.row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t column = x % kGlyphWidth;
            if (column == 0) {
                row[x] = 1;
            } else if (y >= 6 && y < 26 && (column == 3 || column == 15 || y == 6 || y == 25)) {
                row[x] = 2;  // a box as the glyph's drawing
            }
        }
    }
    return image;
}

std::string symbolsFor(std::int32_t width) {
    std::string symbols;
    for (std::int32_t g = 0; g < width / kGlyphWidth; ++g)
        symbols += static_cast<char>(32 + g % 224);
    return symbols;
}

void BM_ScanGlyphs(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const RasterImage image = fontStrip(width);
    const std::string symbols = symbolsFor(width);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanGlyphs(image, symbols, kMagenta));
    }
    state.SetComplexityN(width);
    state.counters["glyphs"] = static_cast<double>(scanGlyphs(image, symbols, kMagenta).size());
}
BENCHMARK(BM_ScanGlyphs)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Complexity(benchmark::oN);

class QuietPrompts : public RunPrompts {
  public:
    bool confirmRetry(const RetryQuestion&) override { return false; }
    void reportImageMissing(const std::string&) override {}
    void reportWritten() override {}
    void reportFailure(const std::string&) override {}
};

// From the press of Generate to the font on disk (flushed, renamed over the previous one), with
// a picture file of the size an 8-bit PCX of this strip has.
void BM_GenerateTwoHundredGlyphs(benchmark::State& state) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "tessivane-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GenerationInputs inputs;
    inputs.image = std::make_shared<const RasterImage>(fontStrip(4000));
    inputs.symbols = symbolsFor(4000);
    inputs.splitColor = kMagenta;
    inputs.imagePath = folder + "/strip.pcx";
    inputs.outputPath = folder + "/strip.fnt";
    {
        std::ofstream picture(inputs.imagePath, std::ios::binary);
        const std::string bytes(128 + 4000 * 32 + 769, '\x5A');
        picture.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    GenerationRun run;
    QuietPrompts prompts;
    for (auto _ : state) {
        if (run.run(inputs, prompts) != RunOutcome::written) {
            state.SkipWithError("the run did not write the font");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GenerateTwoHundredGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane

BENCHMARK_MAIN();
