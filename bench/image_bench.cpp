// Picture decoding speed and memory. Throughput is bytes of decoded picture per second; peak_x is
// the most heap held at once during a decode, in units of the picture's size (1.0 = the picture
// alone; the packed input is the caller's and not counted). Goals on 4096 x 4096 pictures: at
// least 1 GB/s on font-like 8-bit pictures and at least 400 MB/s on noise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "image/image_writer.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "tests/support/allocation_probe.h"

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

}  // namespace
}  // namespace tessivane

BENCHMARK_MAIN();
