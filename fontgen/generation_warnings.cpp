#include "fontgen/generation_warnings.h"

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/byte_fields.h"
#include "base/file_read.h"
#include "fontgen/engine_ready_conversion.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/fnt_v2/fnt_v2_format.h"
#include "fontgen/font_format.h"
#include "fontgen/glyph_findings.h"
#include "fontgen/glyph_scan.h"
#include "image/engine_pcx.h"
#include "image/pcx_reader.h"
#include "image/picture_formats.h"
#include "image/picture_loader.h"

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

// The 1-bit and shape warnings, from the header and the palette's marker; true when the engine's
// reading of the data must be compared with ours as well.
bool headerWarnings(std::span<const std::uint8_t> h, std::uint64_t size, std::uint8_t marker,
                    std::vector<std::string>& out) {
    const bool pcx = size >= 128 && h.size() >= 128 && h[0] == 10;
    if (pcx && h[3] == 1 && h[65] == 1 &&
        std::all_of(h.begin() + 16, h.begin() + 64, [](std::uint8_t v) { return v == 0; })) {
        out.push_back(
            "the picture is a 1-bit PCX whose palette is all black (as Pillow writes them), so it "
            "decodes all black and no glyph stands out from the split colour");
    }
    const bool engineShape =
        pcx && h[3] == 8 && h[65] == 1 && size >= 128 + kPaletteTail && marker == 12;
    if (!engineShape) {
        out.push_back(
            "the picture is not an 8-bit PCX in one plane with a 256-colour palette; engines read "
            "only those from a font");
    }
    return engineShape;
}

void engineWarnings(const EnginePcx& engine, std::optional<std::uint64_t> differing,
                    std::uint64_t pixels, std::vector<std::string>& out) {
    if (!engine.error.empty()) {
        out.push_back("the engine cannot load the picture: " + engine.error);
        return;
    }
    if (differing && *differing > 0) {
        const std::string reasons = differenceReasons(engine.notes);
        out.push_back((engine.notes.runsCut ? "the picture's runs cross line ends: " : "") +
                      std::string("the engine draws ") + std::to_string(*differing) + " of " +
                      std::to_string(pixels) + " pixels differently" +
                      (engine.notes.runsCut ? "" : ": " + reasons));
    }
}

// The warnings about a picture's bytes `b`, decoded by our reader as `image`.
std::vector<std::string> bytesWarnings(std::span<const std::uint8_t> b, const RasterImage& image) {
    std::vector<std::string> out;
    const std::uint8_t marker = b.size() >= kPaletteTail ? b[b.size() - kPaletteTail] : 0;
    if (!headerWarnings(b.first(std::min<std::size_t>(b.size(), 128)), b.size(), marker, out))
        return out;
    const EngineComparison comparison = comparePcxAsEngine(b, image);
    engineWarnings(comparison.engine, comparison.differing,
                   std::uint64_t(image.width()) * image.height(), out);
    return out;
}

bool isJpeg(std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> head =
        bytes.first(std::min(bytes.size(), kPictureSignatureBytes));
    const PictureFormat* format = pictureFormatOfContent(head);
    return format && format->extensions[0] == ".jpg";
}

PictureFacts factsOf(const GenerationInputs& inputs) {
    static const HeldPicture nothing;
    const HeldPicture& held = inputs.held() ? *inputs.held() : nothing;
    static const RasterImage none;
    const RasterImage& image = held.image ? *held.image : none;
    PictureFacts facts;
    facts.empty = image.empty();
    facts.splitColorOccurs = !facts.empty && colorOccurs(image, inputs.splitColor);
    facts.glyphs = findGlyphs(image, inputs.splitColor);
    // Only a picture cut into no more than one glyph can lack every separator column, and only
    // lossy compression moves a column drawn in the split colour off it.
    // (A converted JPEG is held as its PCX, so its name says what it was.)
    const bool jpeg = (held.bytes && isJpeg(*held.bytes)) ||
                      pictureFormatForExtension(pictureExtension(inputs.imagePath)) ==
                          pictureFormatForExtension(".jpg");
    facts.splitColorNearlyFills = facts.glyphs.size() <= 1 && !facts.empty && jpeg &&
                                  splitColorNearlyFillsColumn(image, inputs.splitColor);
    // Only a format that carries the picture file has the engines decode it.
    if (inputs.format && !inputs.format->embeddedPicture()) return facts;
    // The bytes the picture was decoded from, or the file again when they were not kept; an
    // unreadable file gives no warning here, as the run itself says why.
    FileBytes file;
    if (!held.bytes) {
        file = readBounded(inputs.imagePath, RasterImage::kMaxFileBytes);
        if (!file) return facts;
    }
    facts.pictureWarnings = bytesWarnings(held.bytes ? *held.bytes : file.bytes, image);
    return facts;
}

}  // namespace

PictureSurvey::PictureSurvey(const PictureRows& rows, std::uint64_t fileSize, SplitColor splitColor)
    : scan_(rows.width(), rows.pixelFormat(), rows.palette(), splitColor),
      width_(rows.width()),
      height_(rows.height()),
      format_(rows.pixelFormat()),
      stride_(rows.stride()),
      size_(fileSize),
      color_(splitColor),
      check_(fileSize) {
    for (std::size_t i = 0; i < splitIndex_.size(); ++i) {
        const Rgb c = i < rows.palette().size() ? rows.palette()[i] : Rgb{};
        splitIndex_[i] = makeSplitColor(c.red, c.green, c.blue) == splitColor;
        if (splitIndex_[i] && splitIndexes_++ == 0) firstSplitIndex_ = static_cast<int>(i);
    }
}

void PictureSurvey::addBytes(std::span<const std::uint8_t> bytes) {
    check_.add(bytes);
}

void PictureSurvey::addRows(const std::uint8_t* rows, std::size_t count) {
    scan_.addRows(rows, count, stride_);
    if (occurs_) return;
    const auto width = static_cast<std::size_t>(width_);
    const auto& split = splitIndex_;
    // Whole rows without stopping at the first find: a branch per pixel costs more than it saves.
    bool found = false;
    for (std::size_t r = 0; r < count && !found; ++r) {
        const std::uint8_t* row = rows + r * stride_;
        switch (format_) {
            case PixelFormat::indexed1:
                for (std::size_t x = 0; x < width; ++x)
                    found |= split[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case PixelFormat::indexed4:
                for (std::size_t x = 0; x < width; ++x)
                    found |= split[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case PixelFormat::indexed8:
                // Most palettes hold the split colour once or not at all: the library's search
                // for that byte is many times quicker than a look-up per pixel.
                if (splitIndexes_ == 0) return;
                if (splitIndexes_ == 1) {
                    found = std::memchr(row, firstSplitIndex_, width) != nullptr;
                    break;
                }
                for (std::size_t x = 0; x < width; ++x) found |= split[row[x]];
                break;
            case PixelFormat::rgb24:
            case PixelFormat::screen:
            case PixelFormat::rgba32: {
                const std::size_t step = format_ == PixelFormat::rgb24 ? 3 : 4;
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint8_t* p = row + step * x;
                    found |= makeSplitColor(p[2], p[1], p[0]) == color_;
                }
                break;
            }
        }
    }
    occurs_ = found;
}

// Why the engines load no picture of this header and size. A picture larger than the engine
// model takes is not modelled, so not refused: it is only warned of.
static std::string headerLoadError(std::span<const std::uint8_t> header, std::uint64_t size) {
    std::string error = judgeHeaderAsEngine(header, size).error;
    if (error.empty() || header.size() < 128 || size < 896 || header[3] != 8) return error;
    // The sides as the engine keeps them, in 16 bits.
    const auto side = [&](std::size_t low, std::size_t high) {
        return static_cast<std::uint16_t>(readLe16(header, high) - readLe16(header, low) + 1);
    };
    const std::uint64_t pixels = std::uint64_t{side(4, 8)} * side(6, 10);
    return pixels > kMaxEnginePixels ? std::string() : error;
}

std::string PictureSurvey::engineLoadError() const {
    return headerLoadError(check_.header(), size_);
}

std::string engineLoadError(std::span<const std::uint8_t> pictureFile) {
    return headerLoadError(pictureFile.first(std::min<std::size_t>(pictureFile.size(), 128)),
                           pictureFile.size());
}

std::string unloadablePictureText(const std::string& why, std::string_view advice) {
    return "the engine cannot load the picture: " + why +
           (advice.empty() ? "" : "; " + std::string(advice)) + ".";
}

bool PictureSurvey::needsBytes() const {
    std::vector<std::string> ignored;
    // A header the engine loads no picture from needs no more than the header to say so.
    return headerWarnings(check_.header(), size_, check_.paletteMarker(), ignored) &&
           !check_.result().ready() && judgeHeaderAsEngine(check_.header(), size_).error.empty();
}

PictureFacts PictureSurvey::facts(std::span<const std::uint8_t> bytes) const {
    PictureFacts facts;
    facts.empty = width_ == 0 || height_ == 0;
    facts.splitColorOccurs = !facts.empty && occurs_;
    facts.glyphs = scan_.glyphs();
    if (!bytes.empty()) {
        // Not engine-ready: only the engine's own reading tells how many pixels it draws wrong.
        if (std::optional<RasterImage> image = decodePcx(bytes))
            facts.pictureWarnings = bytesWarnings(bytes, *image);
        return facts;
    }
    if (headerWarnings(check_.header(), size_, check_.paletteMarker(), facts.pictureWarnings)) {
        // The engine draws an engine-ready picture as we do; only its header can keep it from
        // loading one at all (and then the pixels are not compared either).
        engineWarnings(judgeHeaderAsEngine(check_.header(), size_), 0,
                       std::uint64_t(width_) * std::uint64_t(height_), facts.pictureWarnings);
    }
    return facts;
}

std::optional<std::string> colorsBankWarning(int glyphColors, std::optional<std::int32_t> colors,
                                             std::string_view field) {
    if (!colors) return std::nullopt;
    const int clamped = std::clamp(*colors, 1, 255);
    const int bank = paletteBankSize(clamped);
    if (glyphColors <= bank) return std::nullopt;
    const std::string name(field);
    return "the glyphs use " + std::to_string(glyphColors) + " colours, more than the " +
           std::to_string(bank) + " a bank of " + name + " " + std::to_string(*colors) +
           " recolours; " + name + " " + std::to_string(smallestColorsFor(glyphColors)) +
           " keeps them in one bank";
}

std::vector<std::string> generationWarnings(const GenerationInputs& inputs,
                                            std::string_view codePage,
                                            std::string_view pictureAdvice) {
    return generationWarnings(inputs, factsOf(inputs), codePage, pictureAdvice);
}

std::vector<std::string> generationWarnings(const GenerationInputs& inputs,
                                            const PictureFacts& facts, std::string_view codePage,
                                            std::string_view pictureAdvice) {
    std::vector<std::string> out;
    const std::u32string_view symbols = firstLine(inputs.symbols);
    const bool unicode = inputs.format && inputs.format->unicodeSymbols();
    const auto named = [&](char32_t symbol) {
        return unicode ? fntV2SymbolName(symbol) : symbolName(static_cast<std::int32_t>(symbol));
    };

    if (!facts.empty && !facts.splitColorOccurs) {
        out.push_back("the split colour " + colorText(inputs.splitColor) +
                      " never occurs in the picture, so the whole picture becomes one glyph");
    }
    if (facts.splitColorNearlyFills) out.emplace_back(kNearSplitColorText);
    if (symbols.empty()) out.push_back("no symbols were given, so the font maps no glyph");
    const std::vector<GlyphSpan>& glyphs = facts.glyphs;
    if (!symbols.empty() && glyphs.size() != symbols.size()) {
        std::string text = counted(glyphs.size(), "glyph", "glyphs") + ", " +
                           counted(symbols.size(), "symbol", "symbols") + ": ";
        if (glyphs.size() > symbols.size()) {
            text += counted(glyphs.size() - symbols.size(), "glyph", "glyphs") +
                    " without a symbol, the first at column " +
                    std::to_string(glyphs[symbols.size()].x);
        } else {
            const char32_t first = symbols[glyphs.size()];
            text += counted(symbols.size() - glyphs.size(), "symbol", "symbols") +
                    " without a glyph, the first is symbol " + std::to_string(glyphs.size() + 1);
            if (unicode) {
                text += " " + fntV2SymbolName(first);
            } else if (const auto c = decodeSymbol(static_cast<std::uint8_t>(first), codePage)) {
                text += " (\"" + *c + "\")";
            }
        }
        out.push_back(text);
    }
    const auto& sizeWidth = inputs.fontProperties.sizeWidth;
    if (!sizeWidth || *sizeWidth == 0) {
        out.push_back(std::string("the Size width is ") + (sizeWidth ? "0" : "empty") +
                      "; engines use it for the width of the space");
    }
    const std::size_t before = out.size();
    out.insert(out.end(), facts.pictureWarnings.begin(), facts.pictureWarnings.end());
    if (!pictureAdvice.empty())
        for (std::size_t i = before; i < out.size(); ++i)
            out[i] += "; " + std::string(pictureAdvice);

    for (const RepeatedSymbol& of : repeatedSymbols(symbols, glyphs.size())) {
        std::string where = "glyphs ";
        for (std::size_t i = 0; i < of.first.size(); ++i)
            where += (i ? ", " : "") + std::to_string(of.first[i]);
        if (of.count > of.first.size())
            where += " and " + std::to_string(of.count - of.first.size()) + " more";
        out.push_back(repeatedSymbolMessage(named(of.symbol), of.count, where,
                                            "glyph " + std::to_string(of.last)));
    }
    if (auto wide = wideGlyphWarning(glyphs, symbols)) out.push_back(std::move(*wide));

    // A v2 font's symbols are code points already: its format warns of those text never reaches.
    if (unicode) return out;
    std::vector<std::uint8_t> undrawable;
    std::uint64_t undrawableCount = 0;
    std::array<bool, 256> seen{};
    for (const char32_t c : symbols) {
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
