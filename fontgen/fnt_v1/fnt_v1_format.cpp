/*
 * Joins the three parts of a one-file font, and loads such a font by passing its bytes to
 * loadEngineFont. When building, the text comes first although it is stored last, because the
 * header records its size. The header, picture and text are also open to callers one by one
 * through the embedded-picture interface, and buildFiles uses the same head() and tail(), so both
 * ways give the same layout.
 */
#include "fontgen/fnt_v1/fnt_v1_format.h"

#include <limits>

#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/run_messages.h"

namespace tessivane {

std::vector<std::string> FntV1Format::outputFiles(const std::string& outputPath) const {
    return {outputPath};
}

FontSymbols FntV1Format::encodeSymbols(std::string_view typed, std::string_view codePage) const {
    // Only the first line of what was typed counts. Without encoded bytes the symbols stay empty
    // and the error says why.
    EncodedSymbols encoded = tessivane::encodeSymbols(firstLine(typed), codePage);
    FontSymbols out;
    if (encoded.bytes) out.symbols = bytesAsSymbols(*encoded.bytes);
    out.error = std::move(encoded.error);
    return out;
}

FontFiles FntV1Format::buildFiles(const FontContent& content) const {
    const std::string text = tail(content);
    std::optional<std::vector<std::uint8_t>> file = head(content.pictureFile.size(), text.size());
    FontFiles out;
    if (!file) {
        out.error = kTooLargeText;
        return out;
    }
    file->insert(file->end(), content.pictureFile.begin(), content.pictureFile.end());
    file->insert(file->end(), text.begin(), text.end());
    out.files.push_back(std::move(*file));
    return out;
}

namespace {

// Moves the font and error out of the engine model's result, so the argument is taken by value.
FontLoad asFontLoad(EngineFontLoad load) {
    FontLoad out;
    out.font = std::move(load.font);
    out.error = std::move(load.error);
    out.limitOfOurs = load.limitOfOurs;
    return out;
}

}  // namespace

FontLoad FntV1Format::load(std::span<const std::vector<std::uint8_t>> files) const {
    if (files.size() != 1) {
        FontLoad out;
        out.error = "an FNT font is one file";
        return out;
    }
    return asFontLoad(loadEngineFont(files.front()));
}

FontLoad FntV1Format::loadFile(const std::string& path) const {
    FontFileBytes file = readFontFile(path);
    if (!file.bytes) {
        FontLoad out;
        out.error = std::move(file.error);
        return out;
    }
    FontLoad load = asFontLoad(loadEngineFont(*file.bytes));
    if (!load.font) {
        // fontLoadFailure takes the engine model's own type, so the failure is packed back into
        // one. The path is put in front here because load() has no path to name.
        EngineFontLoad failed{std::nullopt, load.error, load.limitOfOurs};
        load.error = path + ": " + fontLoadFailure(failed);
    }
    return load;
}

std::optional<std::vector<std::uint8_t>> FntV1Format::head(std::uint64_t pictureSize,
                                                           std::uint64_t tailSize) const {
    const std::optional<FntWriter::Header> header = FntWriter::header(pictureSize, tailSize);
    if (!header) return std::nullopt;
    return std::vector<std::uint8_t>(header->begin(), header->end());
}

std::uint64_t FntV1Format::largestPicture(std::uint64_t tailSize) const {
    // The header's 32-bit offsets bound the whole file.
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max() - FntWriter::kHeaderSize;
    // The test keeps the unsigned subtraction from wrapping. With a 64-byte header, a tail of 100
    // bytes leaves 4294967295 - 64 - 100 = 4294967131 for the picture, the largest size head()
    // accepts with that tail.
    return tailSize < limit ? limit - tailSize : 0;
}

std::string FntV1Format::tail(const FontContent& content) const {
    TextBlock text = FntWriter::buildTextBlock(content.properties);
    for (const GlyphEntry& glyph : content.glyphs) text.append(FntWriter::renderMapLine(glyph));
    return text.serialise();
}

const FntV1Format& fntV1Format() {
    static const FntV1Format format;
    return format;
}

}  // namespace tessivane
