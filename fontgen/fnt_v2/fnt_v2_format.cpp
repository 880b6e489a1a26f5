/*
 * Joins the general font format interface to the FNT v2 reader and writer, and turns their results
 * and errors into the interface's own types. Building goes from typed symbols to glyphs cut from a
 * picture and then to two byte blocks, while loading takes those blocks or a path and ends in one
 * shared helper. The order of the files, definition first and sprites second, has to agree between
 * naming, building and loading. The format object holds no state of its own.
 */
#include "fontgen/fnt_v2/fnt_v2_format.h"

#include "base/ascii.h"
#include "base/utf8.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"

namespace tessivane {
namespace {

// Both load routes end here, so a font from memory and one from disk are parsed alike. On failure
// fontV2 stays empty and error has the reason.
FontLoad fromDef(std::string_view defText, std::span<const std::uint8_t> sff) {
    FontLoad out;
    EngineFontV2Load load = loadEngineFontV2(readFontDef(defText), sff);
    out.fontV2 = std::move(load.font);
    out.error = std::move(load.error);
    return out;
}

}  // namespace

std::vector<std::string> FntV2Format::outputFiles(const std::string& outputPath) const {
    return FntV2Writer::outputFiles(outputPath);
}

FontSymbols FntV2Format::encodeSymbols(std::string_view typed, std::string_view) const {
    // Just the first line is read, as a line break is refused as a symbol.
    FntV2Symbols read = readFntV2Symbols(firstLine(typed));
    FontSymbols out;
    if (!read.ok()) {
        out.error = "The symbols cannot make an FNT v2 font: " + read.error + ".";
        return out;
    }
    // Set only on success, so a failure leaves symbols unset rather than empty.
    out.symbols.emplace(read.codes.begin(), read.codes.end());
    out.warnings = std::move(read.warnings);
    return out;
}

FontFiles FntV2Format::buildFiles(const FontContent& content) const {
    FontFiles out;
    if (!content.picture) {
        out.error = "An FNT v2 font is cut from the decoded picture, and there is none.";
        return out;
    }
    std::string symbols;
    // The writer decodes this text again and pairs symbol i with glyph i, so the glyph order must
    // be kept.
    for (const GlyphEntry& glyph : content.glyphs) appendUtf8(symbols, glyph.symbol);
    const std::string name = FntV2Writer::fontName(std::string(content.outputPath));
    FntV2Files built =
        FntV2Writer::build(*content.picture, content.glyphs, symbols, content.properties, name);
    if (!built.ok()) {
        // The writer's own reason, as a sentence: "glyph 3 is 70000 pixels wide".
        out.error = "It cannot make an FNT v2 font: " + built.error + ".";
        return out;
    }
    out.files.emplace_back(built.def.begin(), built.def.end());
    out.files.push_back(std::move(built.sff));
    return out;
}

std::vector<std::string> FntV2Format::pictureWarnings(const RasterImage& picture,
                                                      const FontProperties& properties) const {
    std::optional<std::string> warning = fntV2BankWarning(picture, properties.colors);
    if (!warning) return {};
    return {std::move(*warning)};
}

FontLoad FntV2Format::load(std::span<const std::vector<std::uint8_t>> files) const {
    if (files.size() != 2) {
        FontLoad out;
        out.error = "an FNT v2 font is two files, the .def and the .sff";
        return out;
    }
    const std::vector<std::uint8_t>& def = files[0];
    return fromDef({reinterpret_cast<const char*>(def.data()), def.size()}, files[1]);
}

FontLoad FntV2Format::loadFile(const std::string& path) const {
    FontV2Files files = readFontV2Files(path);
    FontLoad out;
    if (!files.error.empty()) {
        out.error = std::move(files.error);
        return out;
    }
    if (!files.sff) {
        // Names the path tried, if there was one; sffPath is empty when the definition names no
        // sprite file.
        out.error = path + ": the engine cannot load this font: the sprite file " +
                    (files.sffPath.empty() ? std::string() : "<" + files.sffPath + "> ") +
                    "cannot be read: " + files.sffError;
        return out;
    }
    out = fromDef(files.defText, *files.sff);
    if (!out.fontV2) out.error = path + ": the engine cannot load this font: " + out.error;
    return out;
}

const FntV2Format& fntV2Format() {
    // Built once, on first use, with initialisation that C++ makes thread-safe; callers share the
    // one instance.
    static const FntV2Format format;
    return format;
}

std::string fntV2SymbolName(char32_t c) {
    std::string shown;
    // Control characters, from both the ASCII range and U+0080 to U+009F, are shown by number
    // alone so that they can't disturb a message.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) appendUtf8(shown, c);
    return (shown.empty() ? "" : "\"" + shown + "\" ") + "(U+" + hexText(c, 4) + ")";
}

}  // namespace tessivane
