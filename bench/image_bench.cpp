// Picture decoding speed and memory. Throughput is bytes of decoded picture per second; peak_x is
// the most heap held at once during a decode, in units of the picture's size (1.0 = the picture
// alone; the packed input is the caller's and not counted). Goals on 4096 x 4096 pictures: at
// least 1 GB/s on font-like 8-bit pictures and at least 400 MB/s on noise. Hostile inputs: a
// decode to PNG within 1.1x of the picture's size, a damaged icon refused in well under a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "image/ico_reader.h"
#include "image/image_writer.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "image/png_codec.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/cut_png.h"

namespace tessivane {
namespace {

constexpr int kSide = 4096;

enum class Content { noise, fontLike };

// Noise is the worst case for run-length data: almost every byte stands alone and a quarter of
// them need a count byte. Font-like pictures are mostly background with short glyph strokes
// between separator columns.
RasterImage makePicture(PixelFormat format, Content content) {
    RasterImage image = *RasterImage::create(kSide, kSide, format);
    std::mt19937 random(42);
    const int channels = format == PixelFormat::rgb24 ? 3 : 1;
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = image.row(y);
        if (content == Content::noise) {
            for (std::size_t i = 0; i < image.stride(); ++i)
                row[i] = static_cast<std::uint8_t>(random());
            continue;
        }
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t value = 0;
            if (x % 24 == 0) {
                value = 255;  // separator
            } else if ((random() & 15) == 0) {
                value = static_cast<std::uint8_t>(1 + random() % 8);  // a stroke pixel
            }
            for (int c = 0; c < channels; ++c) row[x * channels + c] = value;
        }
    }
    for (std::size_t i = 0; i < image.palette().size(); ++i)
        image.palette()[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
    return image;
}

void decodeSpan(benchmark::State& state, PixelFormat format, Content content) {
    const RasterImage picture = makePicture(format, content);
    const std::vector<std::uint8_t> file = *encodePcx(picture);
    const std::size_t outputBytes = picture.bytes().size();
    double peak = 0;
    for (auto _ : state) {
        const test::MemoryMeasure measure;
        auto image = decodePcx(file);
        benchmark::DoNotOptimize(image->bytes().data());
        peak =
            static_cast<double>(measure.result().peakHeapBytes) / static_cast<double>(outputBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outputBytes));
    state.counters["packed_MiB"] = static_cast<double>(file.size()) / (1 << 20);
    state.counters["peak_x"] = peak;
}

// From a file, as a picture is loaded: the file is read once into memory, then decoded.
void decodeFile(benchmark::State& state, PixelFormat format, Content content) {
    const RasterImage picture = makePicture(format, content);
    const std::string path = "/tmp/tessivane-image-bench.pcx";
    if (!writePcxFile(picture, path)) {
        state.SkipWithError("cannot write the picture file");
        return;
    }
    const std::size_t outputBytes = picture.bytes().size();
    for (auto _ : state) {
        PcxReader reader;
        benchmark::DoNotOptimize(reader.loadFromFile(path));
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outputBytes));
}

void encodeSpan(benchmark::State& state, PixelFormat format, Content content) {
    const RasterImage picture = makePicture(format, content);
    for (auto _ : state) benchmark::DoNotOptimize(encodePcx(picture));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.bytes().size()));
}

void writePpmFile(benchmark::State& state) {
    const RasterImage picture = makePicture(PixelFormat::rgb24, Content::noise);
    const std::string path = "/tmp/tessivane-image-bench.ppm";
    for (auto _ : state) benchmark::DoNotOptimize(writePpm(picture, path).ok);
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.bytes().size()));
}

// A 128-byte PCX that claims 16384 x 16384: decoded (a 256 MiB picture, zeros past the data) and
// written as PNG to nowhere, as `decode --output x.png` does. peak_x counts the heap of both.
void decodeClaimToPng(benchmark::State& state) {
    std::vector<std::uint8_t> header(128, 0);
    header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 8, header[65] = 1;
    header[8] = header[10] = 0xFF, header[9] = header[11] = 0x3F;  // 16383, 16383
    header[67] = 0x40;                                             // 16384 bytes a line
    std::FILE* sink = std::fopen("/dev/null", "wb");
    double peak = 0;
    for (auto _ : state) {
        const test::MemoryMeasure measure;
        auto image = decodePcx(header);
        benchmark::DoNotOptimize(encodePng(*image, sink));
        peak = static_cast<double>(measure.result().peakHeapBytes) /
               static_cast<double>(image->bytes().size());
    }
    std::fclose(sink);
    state.counters["peak_x"] = peak;
}

// An icon of nine copies of a PNG of 11585 x 11585 cut halfway: every copy is refused before
// anything is inflated or reserved (each used to be inflated into 512 MiB, 13 s in all).
void refuseCutPngIcon(benchmark::State& state) {
    const std::vector<std::uint8_t> png = test::cutPngOfZeros(11585, 500);
    std::vector<std::uint8_t> icon(6 + 16 * 9, 0);
    icon[2] = 1, icon[4] = 9;
    for (std::size_t i = 0; i < 9; ++i) {
        std::uint8_t* entry = icon.data() + 6 + 16 * i;
        entry[4] = 1, entry[6] = 32;
        const auto size = static_cast<std::uint32_t>(png.size());
        const auto offset = static_cast<std::uint32_t>(icon.size() + i * png.size());
        for (int b = 0; b < 4; ++b) {
            entry[8 + b] = static_cast<std::uint8_t>(size >> (8 * b));
            entry[12 + b] = static_cast<std::uint8_t>(offset >> (8 * b));
        }
    }
    for (std::size_t i = 0; i < 9; ++i) icon.insert(icon.end(), png.begin(), png.end());
    for (auto _ : state) benchmark::DoNotOptimize(decodeIco(icon));
    state.counters["icon_MiB"] = static_cast<double>(icon.size()) / (1 << 20);
}

BENCHMARK_CAPTURE(decodeSpan, pcx8_fontlike, PixelFormat::indexed8, Content::fontLike)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSpan, pcx8_noise, PixelFormat::indexed8, Content::noise)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSpan, pcx24_fontlike, PixelFormat::rgb24, Content::fontLike)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeSpan, pcx24_noise, PixelFormat::rgb24, Content::noise)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, pcx8_fontlike, PixelFormat::indexed8, Content::fontLike)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, pcx24_noise, PixelFormat::rgb24, Content::noise)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeSpan, pcx8_fontlike, PixelFormat::indexed8, Content::fontLike)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(writePpmFile)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeClaimToPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(refuseCutPngIcon)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessivane

BENCHMARK_MAIN();
