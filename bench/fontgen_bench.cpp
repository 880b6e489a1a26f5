// The glyph scan and a whole generation run on font strips of the usual shape: black background,
// one magenta separator column before every glyph, 32 rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/utf8.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fontgen/font_extract.h"
#include "fontgen/font_format.h"
#include "fontgen/generation_run.h"
#include "fontgen/glyph_findings.h"
#include "fontgen/glyph_scan.h"
#include "fontgen/rasterizer.h"
#include "image/engine_pcx.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "tests/support/temp_dir.h"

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
    void reportWritten(const std::vector<std::string>&) override {}
    void reportFailure(const std::string&) override {}
};

// From the press of Generate to the font on disk (flushed, renamed over the previous one), with
// a picture file of the size an 8-bit PCX of this strip has.
void BM_GenerateTwoHundredGlyphs(benchmark::State& state) {
    const test::TempDir temp;
    const std::string& folder = temp.path();
    if (!temp.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GenerationInputs inputs;
    inputs.picture = HeldPicture{std::make_shared<const RasterImage>(fontStrip(4000)), {}, {}};
    inputs.symbols = bytesAsSymbols(symbolsFor(4000));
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
}
BENCHMARK(BM_GenerateTwoHundredGlyphs)->Unit(benchmark::kMillisecond);

// A font of 256 glyphs as generate makes them from the strip above: 5120 x 32 pixels.
struct BenchFont {
    std::vector<std::uint8_t> picture;  // the embedded PCX
    std::vector<std::uint8_t> file;
};

const BenchFont& fontOf256Glyphs() {
    static const BenchFont font = [] {
        const RasterImage strip = fontStrip(256 * kGlyphWidth);
        BenchFont f;
        f.picture = *encodePcx(strip);
        TextBlock text = FntWriter::buildTextBlock({10, kHeight, 1, 0, 255, 0, 0});
        std::string symbols;
        for (int g = 0; g < 256; ++g)
            symbols += static_cast<char>(g == '\n' || g == '\r' ? 'x' : g);
        for (const GlyphEntry& glyph : scanGlyphs(strip, symbols, kMagenta))
            text.append(FntWriter::renderMapLine(glyph));
        f.file = *FntWriter::writeFnt(f.picture, text);
        return f;
    }();
    return font;
}

// What extraction is measured against: the font's picture decoded, as the engine and as this
// program's reader do it.
void BM_DecodeFontPictureAsEngine(benchmark::State& state) {
    const BenchFont& font = fontOf256Glyphs();
    for (auto _ : state) benchmark::DoNotOptimize(decodePcxAsEngine(font.picture));
}
BENCHMARK(BM_DecodeFontPictureAsEngine)->Unit(benchmark::kMicrosecond);

void BM_DecodeFontPicture(benchmark::State& state) {
    const BenchFont& font = fontOf256Glyphs();
    for (auto _ : state) benchmark::DoNotOptimize(decodePcx(font.picture));
}
BENCHMARK(BM_DecodeFontPicture)->Unit(benchmark::kMicrosecond);

// The strip from a loaded font.
void BM_ExtractLoadedFont(benchmark::State& state) {
    const EngineFontLoad load = loadEngineFont(fontOf256Glyphs().file);
    if (!load.font) {
        state.SkipWithError(load.error.c_str());
        return;
    }
    for (auto _ : state) {
        const FontExtraction x = extractFont(*load.font);
        if (!x.font) {
            state.SkipWithError(x.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(x.font->strip.bytes().data());
    }
}
BENCHMARK(BM_ExtractLoadedFont)->Unit(benchmark::kMicrosecond);

// All that extract does between reading the font file and writing the strip: load the font, cut
// the strip, encode it as PCX, and write the arguments of generate.
void BM_ExtractFontFile(benchmark::State& state) {
    const BenchFont& font = fontOf256Glyphs();
    for (auto _ : state) {
        const EngineFontLoad load = loadEngineFont(font.file);
        const FontExtraction x = extractFont(*load.font);
        benchmark::DoNotOptimize(encodePcx(x.font->strip));
        benchmark::DoNotOptimize(generateArguments(*x.font, "strip.pcx", "font.fnt"));
    }
}
BENCHMARK(BM_ExtractFontFile)->Unit(benchmark::kMicrosecond);

// Rasterizing: 256 symbols of DejaVu Sans (ASCII, Latin-1 and Latin Extended-A) at 24 pixels into
// a strip, in each mode (0 mono, 1 gray, 2 color; 3 gray with an outline and a shadow), the face
// opened beforehand. The goal is under 50 ms.
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::u32string symbols256() {
    std::u32string s;
    for (char32_t c = 0x21; s.size() < 256; ++c) {
        if (c == 0x7F) c = 0xA1;
        if (c == 0xAD) continue;  // the soft hyphen draws nothing
        s.push_back(c);
    }
    return s;
}

RasterOptions rasterOptions(std::int64_t variant) {
    RasterOptions o;
    o.pixelSize = 24;
    o.mode = variant == 0 ? RasterMode::mono : variant == 2 ? RasterMode::color : RasterMode::gray;
    if (variant == 3) {
        o.outline = 2;
        o.shadow = true;
        o.shadowX = o.shadowY = 2;
    }
    return o;
}

void BM_Rasterize256SymbolsAt24Pixels(benchmark::State& state) {
    FaceOpening opened = openFaceFile(kDejaVuSans);
    if (!opened.face) {
        state.SkipWithError((opened.error + " (install fonts-dejavu-core)").c_str());
        return;
    }
    const std::u32string symbols = symbols256();
    const RasterOptions options = rasterOptions(state.range(0));
    for (auto _ : state) {
        const RasterResult r = opened.face->rasterize(symbols, options);
        if (!r.strip || r.strip->symbols.size() != 256) {
            state.SkipWithError(r.strip ? "not every symbol was drawn" : r.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(r.strip->strip.bytes().data());
    }
}
BENCHMARK(BM_Rasterize256SymbolsAt24Pixels)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same from the file: reading and opening the face, the mono strip, and its PCX.
void BM_RasterizeFaceFileToPcx(benchmark::State& state) {
    const std::u32string symbols = symbols256();
    for (auto _ : state) {
        FaceOpening opened = openFaceFile(kDejaVuSans);
        if (!opened.face) {
            state.SkipWithError((opened.error + " (install fonts-dejavu-core)").c_str());
            break;
        }
        const RasterResult r = opened.face->rasterize(symbols, rasterOptions(0));
        benchmark::DoNotOptimize(encodePcx(r.strip->strip));
    }
}
BENCHMARK(BM_RasterizeFaceFileToPcx)->Unit(benchmark::kMillisecond);
// Writing a font of 1000 glyphs in memory: v1 (the PCX and the text) against v2 (the .def and
// the SFF of RLE8 sprites, three palette banks).
std::string thousandSymbols() {
    std::string symbols;
    for (char32_t c = 0x100; c < 0x100 + 1000; ++c) appendUtf8(symbols, c);
    return symbols;
}

const std::vector<GlyphEntry>& thousandGlyphs(const RasterImage& strip) {
    static const std::vector<GlyphEntry> glyphs = [&] {
        std::vector<GlyphEntry> g;
        for (const GlyphSpan& s : findGlyphs(strip, kMagenta)) g.push_back({'x', s.x, s.width});
        return g;
    }();
    return glyphs;
}

void BM_WriteThousandGlyphsV1(benchmark::State& state) {
    const RasterImage strip = fontStrip(1000 * kGlyphWidth);
    const std::vector<GlyphEntry>& glyphs = thousandGlyphs(strip);
    for (auto _ : state) {
        TextBlock text = FntWriter::buildTextBlock({10, kHeight, 1, 0, 64, 0, 0});
        for (const GlyphEntry& g : glyphs) text.append(FntWriter::renderMapLine(g));
        benchmark::DoNotOptimize(*FntWriter::writeFnt(*encodePcx(strip), text));
    }
}
BENCHMARK(BM_WriteThousandGlyphsV1)->Unit(benchmark::kMillisecond);

void BM_WriteThousandGlyphsV2(benchmark::State& state) {
    const RasterImage strip = fontStrip(1000 * kGlyphWidth);
    const std::vector<GlyphEntry>& glyphs = thousandGlyphs(strip);
    const std::string symbols = thousandSymbols();
    for (auto _ : state) {
        const FntV2Files f =
            FntV2Writer::build(strip, glyphs, symbols, {10, kHeight, 1, 0, 64, 0, 0}, "bench");
        if (!f.ok()) state.SkipWithError(f.error.c_str());
        benchmark::DoNotOptimize(f.sff.data());
    }
}
BENCHMARK(BM_WriteThousandGlyphsV2)->Unit(benchmark::kMillisecond);

// The whole run to disk for a font of 1000 glyphs, as generate makes it: argument 1 the FNT v1
// font (the picture file carried), 2 the FNT v2 pair (.def and .sff of RLE8 sprites). The v2 run
// should stay within twice the v1 run.
void BM_GenerateThousandGlyphs(benchmark::State& state) {
    const test::TempDir temp;
    if (!temp.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const bool v2 = state.range(0) == 2;
    const RasterImage strip = fontStrip(1000 * kGlyphWidth);
    const std::vector<std::uint8_t> pcx = *encodePcx(strip);
    GenerationInputs inputs;
    inputs.picture = HeldPicture{std::make_shared<const RasterImage>(strip),
                                 std::make_shared<const std::vector<std::uint8_t>>(pcx),
                                 {}};
    std::u32string symbols;
    for (char32_t c = 0x100; c < 0x100 + 1000; ++c) symbols.push_back(v2 ? c : U'x');
    inputs.symbols = symbols;
    inputs.splitColor = kMagenta;
    inputs.fontProperties = {10, kHeight, 1, 0, 64, 0, 0};
    inputs.imagePath = temp.path() + "/strip.pcx";
    inputs.outputPath = temp.path() + (v2 ? "/font.def" : "/font.fnt");
    inputs.format = &fontFormatFor(inputs.outputPath);
    {
        std::ofstream picture(inputs.imagePath, std::ios::binary);
        picture.write(reinterpret_cast<const char*>(pcx.data()),
                      static_cast<std::streamsize>(pcx.size()));
    }
    GenerationRun run;
    QuietPrompts prompts;
    for (auto _ : state) {
        if (run.run(inputs, prompts) != RunOutcome::written) {
            state.SkipWithError("the run did not write the font");
            break;
        }
    }
}
BENCHMARK(BM_GenerateThousandGlyphs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// `inspect` of a 10 MB sprite file: big glyphs of noise, so the RLE8 data barely packs.
void BM_InspectTenMegabyteSff(benchmark::State& state) {
    RasterImage strip = *RasterImage::create(10000, 1000, PixelFormat::indexed8);
    std::uint32_t seed = 1;
    for (std::uint8_t& b : strip.bytes()) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    std::vector<GlyphEntry> glyphs;
    std::string symbols;
    for (std::int32_t g = 0; g < 100; ++g) {
        glyphs.push_back({'x', g * 100, 100});
        appendUtf8(symbols, static_cast<char32_t>(0x4E00 + g));
    }
    const FntV2Files f = FntV2Writer::build(strip, glyphs, symbols, {}, "big");
    state.counters["sff_bytes"] = static_cast<double>(f.sff.size());
    const std::optional<std::vector<std::uint8_t>> sff = f.sff;
    for (auto _ : state) {
        const FntV2Report r = inspectFontV2(f.def, sff, "");
        if (!r.readable()) state.SkipWithError("not readable");
        benchmark::DoNotOptimize(r.map.size());
    }
}
BENCHMARK(BM_InspectTenMegabyteSff)->Unit(benchmark::kMillisecond);

// `inspect` of a 10 MB font against decoding its picture: 8000 x 1000 pixels of noise in 80
// glyphs, so the run-length data barely packs, and three palette banks, so the report looks at
// the colours of every glyph pixel. Both read their file from the disk's cache.
struct TenMegabyteFont {
    test::TempDir dir;
    std::string font = dir.file("big.fnt");
    std::string picture = dir.file("big.pcx");

    TenMegabyteFont() {
        RasterImage strip = *RasterImage::create(8000, 1000, PixelFormat::indexed8);
        std::uint32_t seed = 1;
        for (std::uint8_t& b : strip.bytes()) {
            seed = seed * 1103515245 + 12345;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
        const std::vector<std::uint8_t> pcx = *encodePcx(strip);
        TextBlock text = FntWriter::buildTextBlock({100, 1000, 0, 0, 64, 0, 0});
        for (std::int32_t g = 0; g < 80; ++g)
            text.append(
                FntWriter::renderMapLine({static_cast<std::uint8_t>('0' + g), g * 100, 100}));
        write(font, *FntWriter::writeFnt(pcx, text));
        write(picture, pcx);
    }
    static void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
};

const TenMegabyteFont& tenMegabyteFont() {
    static const TenMegabyteFont files;
    return files;
}

void BM_InspectTenMegabyteFont(benchmark::State& state) {
    const TenMegabyteFont& f = tenMegabyteFont();
    for (auto _ : state) {
        const FntFileRead read = readFntFile(f.font);
        if (!read.report || !read.report->picture || !read.report->picture->engineDecoded) {
            state.SkipWithError("not read");
            break;
        }
        benchmark::DoNotOptimize(read.report->findings.size());
    }
}
BENCHMARK(BM_InspectTenMegabyteFont)->Unit(benchmark::kMillisecond);

void BM_DecodeTenMegabyteFontPicture(benchmark::State& state) {
    const TenMegabyteFont& f = tenMegabyteFont();
    for (auto _ : state) {
        PcxReader reader;
        if (!reader.loadFromFile(f.picture)) {
            state.SkipWithError("not decoded");
            break;
        }
        benchmark::DoNotOptimize(reader.image()->bytes().data());
    }
}
BENCHMARK(BM_DecodeTenMegabyteFontPicture)->Unit(benchmark::kMillisecond);

// The window's check for a split colour a JPEG has moved, at its worst: a 16384 x 2048 true-colour
// picture all but the colour, every column near it to the last row, beside the cut it follows.
RasterImage nearlyMagenta() {
    RasterImage image = *RasterImage::create(16384, 2048, PixelFormat::rgb24);
    for (std::int32_t y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.row(y);
        for (std::int32_t x = 0; x < image.width(); ++x) {
            row[3 * x] = 250;
            row[3 * x + 1] = static_cast<std::uint8_t>((x + y) % 9);
            row[3 * x + 2] = 248;
        }
    }
    return image;
}

void BM_NearSplitColorWholePicture(benchmark::State& state) {
    const RasterImage image = nearlyMagenta();
    for (auto _ : state) benchmark::DoNotOptimize(splitColorNearlyFillsColumn(image, kMagenta));
}
BENCHMARK(BM_NearSplitColorWholePicture)->Unit(benchmark::kMillisecond);

void BM_FindGlyphsWholePicture(benchmark::State& state) {
    const RasterImage image = nearlyMagenta();
    for (auto _ : state) benchmark::DoNotOptimize(findGlyphs(image, kMagenta));
}
BENCHMARK(BM_FindGlyphsWholePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane

BENCHMARK_MAIN();
