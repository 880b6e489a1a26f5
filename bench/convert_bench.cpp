// Converting a 4096 x 4096 RGBA PNG strip into an engine-ready PCX (decode, convert, encode),
// against decoding the same PNG alone. Goal: BM_ConvertPng within 2x of BM_DecodePng.
// BM_ConvertDecoded is the conversion alone.
//   shaded:0  pixel art: six colours on a transparent background, kept exactly
//   shaded:1  glyphs shaded in about 290 colours, reduced to 255 by libimagequant
#include <benchmark/benchmark.h>
#include <png.h>

#include <random>
#include <vector>

#include "fontgen/engine_ready_conversion.h"
#include "image/engine_ready.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

constexpr int kSide = 4096;
// Divides kSide evenly into 128 cells a side, so the cell loops stay inside the picture.
constexpr int kCell = 32;  // a glyph cell and its split column

// The benchmark argument is cast to this type, so the order must match shaded:0 and shaded:1.
enum class Content { pixelArt, shaded };

// Rows of glyph cells: each cell is a split column of magenta and a glyph of random blocks.
std::vector<std::uint8_t> encodedStrip(Content content) {
    // A fixed seed gives the same picture in every run, which keeps timings comparable.
    std::mt19937 random(7);
    // All zero is transparent black; pixels the loops skip stay that way.
    std::vector<std::uint8_t> rgba(std::size_t{kSide} * kSide * 4, 0);
    const std::uint8_t inks[][3] = {{255, 255, 255}, {250, 200, 40}, {200, 40, 40},
                                    {40, 40, 40},    {90, 160, 250}, {120, 220, 120}};
    for (int cellY = 0; cellY < kSide; cellY += kCell) {
        for (int cellX = 0; cellX < kSide; cellX += kCell) {
            const auto* ink = inks[random() % std::size(inks)];
            const auto* edge = inks[random() % std::size(inks)];
            for (int y = cellY; y < cellY + kCell; ++y) {
                for (int x = cellX; x < cellX + kCell; ++x) {
                    std::uint8_t* p = rgba.data() + (std::size_t{static_cast<unsigned>(y)} * kSide +
                                                     static_cast<unsigned>(x)) *
                                                        4;
                    // Cells line up vertically, so these pixels join into split columns of full
                    // height, in the colour the conversions are given as splitColor.
                    if (x == cellX) {
                        p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
                        continue;
                    }
                    // Blocks of 4 x 4 pixels, numbered 0 to 7 each way; the leftmost ones lose a
                    // column to the split column.
                    const int gx = (x - cellX) / 4, gy = (y - cellY) / 4;
                    // Two of every five remainders draw a block: in the first cell gx 1, gy 1
                    // gives 10 % 5 = 0 and is drawn, gx 2, gy 1 gives 17 % 5 = 2 and is not. The
                    // cell number shifts the pattern, and the top and bottom block rows stay
                    // empty.
                    const bool on = ((gx * 7 + gy * 3 + cellX / kCell) % 5) < 2 && gy > 0 && gy < 7;
                    if (!on) continue;
                    const auto* color = ((gx + gy) & 1) ? ink : edge;
                    if (content == Content::shaded) {
                        // Six inks with 48 shades each give at most 288 colours, enough to exceed
                        // 255 and force a reduction. The channels fall at different rates, and the
                        // clamp matters for dark inks: 40 - 47 would wrap to a bright value.
                        const int shade = static_cast<int>(random() % 48);
                        p[0] = static_cast<std::uint8_t>(std::max(0, color[0] - shade));
                        p[1] = static_cast<std::uint8_t>(std::max(0, color[1] - shade / 2));
                        p[2] = static_cast<std::uint8_t>(std::max(0, color[2] - shade / 3));
                    } else {
                        p[0] = color[0], p[1] = color[1], p[2] = color[2];
                    }
                    p[3] = 255;
                }
            }
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kSide;
    png.height = kSide;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer libpng only reports the size needed; the second call writes. A row stride of
    // 0 means rows without padding.
    png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// The first call builds both strips, which later benchmarks reuse. The benchmarks call it before
// their timed loops, so encoding is not measured.
const std::vector<std::uint8_t>& strip(Content content) {
    static const std::vector<std::uint8_t> pixelArt = encodedStrip(Content::pixelArt);
    static const std::vector<std::uint8_t> shaded = encodedStrip(Content::shaded);
    return content == Content::pixelArt ? pixelArt : shaded;
}

void BM_DecodePng(benchmark::State& state) {
    const auto& png = strip(static_cast<Content>(state.range(0)));
    for (auto _ : state) {
        auto image = decodePng(png);
        if (!image) state.SkipWithError("the PNG does not decode");
        benchmark::DoNotOptimize(image);
    }
    // Counts decoded RGBA bytes, 67,108,864 an iteration, not the PNG's size, so the rates of all
    // three benchmarks compare directly.
    state.SetBytesProcessed(state.iterations() * std::int64_t{kSide} * kSide * 4);
}

void BM_ConvertPng(benchmark::State& state) {
    const auto& png = strip(static_cast<Content>(state.range(0)));
    EngineReadyOptions options;
    options.splitColor = makeSplitColor(255, 0, 255);
    // Outlives the loop because the counter is set once, from the last conversion.
    int colors = 0;
    for (auto _ : state) {
        auto image = decodePng(png);
        if (!image) state.SkipWithError("the PNG does not decode");
        EngineReadyResult result = convertToEngineReady(*image, options);
        if (!result.picture) state.SkipWithError(result.error.c_str());
        colors = result.picture ? result.picture->glyphColors : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["glyph_colours"] = colors;
    state.SetBytesProcessed(state.iterations() * std::int64_t{kSide} * kSide * 4);
}

// The conversion alone, from the decoded picture.
void BM_ConvertDecoded(benchmark::State& state) {
    // Decoded once, outside the timed loop, so only the conversion is measured.
    const auto image = decodePng(strip(static_cast<Content>(state.range(0))));
    EngineReadyOptions options;
    options.splitColor = makeSplitColor(255, 0, 255);
    for (auto _ : state) {
        EngineReadyResult result = convertToEngineReady(*image, options);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kSide} * kSide * 4);
}

// Real time is measured because the CPU time of the main thread would leave out work done on other
// threads.
BENCHMARK(BM_DecodePng)
    ->ArgName("shaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ConvertPng)
    ->ArgName("shaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ConvertDecoded)
    ->ArgName("shaded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessivane

BENCHMARK_MAIN();
