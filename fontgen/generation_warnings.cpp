#include "fontgen/generation_warnings.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/file_read.h"
#include "fontgen/engine_model.h"
#include "fontgen/glyph_scan.h"
#include "image/engine_pcx.h"
#include "image/pcx_reader.h"

namespace tessivane {
namespace {

constexpr std::size_t kPaletteTail = 769;

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string colorText(SplitColor c) {
    return "#" + hexText(redOf(c), 2) + hexText(greenOf(c), 2) + hexText(blueOf(c), 2);
}

bool colorOccurs(const RasterImage& image, SplitColor color) {
    if (image.pixelFormat() == PixelFormat::indexed8) {
        // Which indexes occur, then whether one of them has the colour: one pass over bytes.
        std::array<bool, 256> used{};
        for (std::int32_t y = 0; y < image.height(); ++y) {
            const std::uint8_t* row = image.row(y);
            for (std::int32_t x = 0; x < image.width(); ++x) used[row[x]] = true;
        }
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (!used[i]) continue;
            const Rgb c = i < image.palette().size() ? image.palette()[i] : Rgb{};
            if (makeSplitColor(c.red, c.green, c.blue) == color) return true;
        }
        return false;
    }
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color) return true;
    return false;
}

void pictureWarnings(const GenerationInputs& inputs, const RasterImage& image,
                     std::vector<std::string>& out) {
    // The bytes the picture was decoded from, or the file again when they were not kept.
    FileBytes file;
    if (!inputs.decodedFrom) {
        file = readBounded(inputs.imagePath, RasterImage::kMaxFileBytes);
        if (!file) return;
    }
    const std::vector<std::uint8_t>& b = inputs.decodedFrom ? *inputs.decodedFrom : file.bytes;
    const bool pcx = b.size() >= 128 && b[0] == 10;
    if (pcx && b[3] == 1 && b[65] == 1 &&
        std::all_of(b.begin() + 16, b.begin() + 64, [](std::uint8_t v) { return v == 0; })) {
        out.push_back(
            "the picture is a 1-bit PCX whose palette is all black (as Pillow writes them), so it "
            "decodes all black and no glyph stands out from the split colour");
    }
    const bool engineShape = pcx && b[3] == 8 && b[65] == 1 && b.size() >= 128 + kPaletteTail &&
                             b[b.size() - kPaletteTail] == 12;
    if (!engineShape) {
        out.push_back(
            "the picture is not an 8-bit PCX in one plane with a 256-colour palette; engines read "
            "only those from a font");
        return;
    }
    const EngineComparison comparison = comparePcxAsEngine(b, image);
    const EnginePcx& engine = comparison.engine;
    if (!engine.error.empty()) {
        out.push_back("the engine cannot load the picture: " + engine.error);
        return;
    }
    const auto& differing = comparison.differing;
    if (differing && *differing > 0) {
        const std::string reasons = differenceReasons(engine.notes);
        out.push_back((engine.notes.runsCut ? "the picture's runs cross line ends: " : "") +
                      std::string("the engine draws ") + std::to_string(*differing) + " of " +
                      std::to_string(std::uint64_t(image.width()) * image.height()) +
                      " pixels differently" + (engine.notes.runsCut ? "" : ": " + reasons));
    }
}

}  // namespace

std::vector<std::string> generationWarnings(const GenerationInputs& inputs,
                                            std::string_view codePage,
                                            std::string_view pictureAdvice) {
    std::vector<std::string> out;
    const std::string_view symbols = firstLine(inputs.symbols);
    static const RasterImage none;
    const RasterImage& image = inputs.image ? *inputs.image : none;

    if (!image.empty() && !colorOccurs(image, inputs.splitColor)) {
        out.push_back("the split colour " + colorText(inputs.splitColor) +
                      " never occurs in the picture, so the whole picture becomes one glyph");
    }
    if (symbols.empty()) out.push_back("no symbols were given, so the font maps no glyph");
    const std::vector<GlyphSpan> glyphs = findGlyphs(image, inputs.splitColor);
    if (!symbols.empty() && glyphs.size() != symbols.size()) {
        std::string text = counted(glyphs.size(), "glyph", "glyphs") + ", " +
                           counted(symbols.size(), "symbol", "symbols") + ": ";
        if (glyphs.size() > symbols.size()) {
            text += counted(glyphs.size() - symbols.size(), "glyph", "glyphs") +
                    " without a symbol, the first at column " +
                    std::to_string(glyphs[symbols.size()].x);
        } else {
            const auto first = static_cast<std::uint8_t>(symbols[glyphs.size()]);
            text += counted(symbols.size() - glyphs.size(), "symbol", "symbols") +
                    " without a glyph, the first is symbol " + std::to_string(glyphs.size() + 1);
            if (const auto c = decodeSymbol(first, codePage)) text += " (\"" + *c + "\")";
        }
        out.push_back(text);
    }
    const auto& sizeWidth = inputs.fontProperties.sizeWidth;
    if (!sizeWidth || *sizeWidth == 0) {
        out.push_back(std::string("the Size width is ") + (sizeWidth ? "0" : "empty") +
                      "; engines use it for the width of the space");
    }
    const std::size_t before = out.size();
    pictureWarnings(inputs, image, out);
    if (!pictureAdvice.empty())
        for (std::size_t i = before; i < out.size(); ++i)
            out[i] += "; " + std::string(pictureAdvice);

    std::vector<std::uint8_t> undrawable;
    std::uint64_t undrawableCount = 0;
    std::array<bool, 256> seen{};
    for (const char c : symbols) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (!undrawableSymbol(byte) || seen[byte]) continue;
        seen[byte] = true;
        if (undrawable.size() < 10) undrawable.push_back(byte);
        ++undrawableCount;
    }
    if (undrawableCount)
        out.push_back(undrawableSymbolsMessage(undrawable, undrawableCount, codePage));
    return out;
}

}  // namespace tessivane
