/*
 * Turns a loaded font back into a strip picture, its symbols and its properties, and builds the
 * command line that generates the font from them. extractFont does the conversion in memory;
 * extractFontFile puts reading and loading before it and the path into its errors. The strip path
 * functions choose a name beside the font by looking at the file system, and write nothing.
 * generateArguments takes the extracted values, with the symbols first decoded to UTF-8 together
 * with the code page that takes them back to bytes.
 */
#include "fontgen/font_extract.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "base/ascii.h"
#include "base/file_read.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_reader.h"

namespace tessivane {
namespace {

std::string where(const EngineMapLine& line) {
    return "the symbol " + symbolName(line.code) + " on text line " + std::to_string(line.line);
}

// What a glyph pixel of index u looks like depends on u itself and, for the top entries that
// banks replace, on the entries each bank puts there; only the other entries are free.
std::array<bool, 256> neededEntries(const std::array<bool, 256>& used, std::int32_t colors) {
    std::array<bool, 256> needed = used;
    const int c = paletteBankSize(colors);
    const int banks = paletteBankCount(colors);
    // Bank 0 is the entry itself, already marked, so `b` starts at 1. With a bank size of 16 and
    // three banks, a used entry 250 also marks 234 and 218.
    for (int u = 256 - c; u < 256; ++u) {
        if (!used[static_cast<std::size_t>(u)]) continue;
        for (int b = 1; b < banks; ++b) needed[static_cast<std::size_t>(u - b * c)] = true;
    }
    return needed;
}

// A colour that none of the used entries has; magenta and the other pure colours first, as a
// person drawing a strip would pick them.
SplitColor unusedColor(const std::vector<SplitColor>& taken) {
    const auto free = [&](SplitColor c) {
        return std::find(taken.begin(), taken.end(), c) == taken.end();
    };
    for (const SplitColor c :
         {makeSplitColor(255, 0, 255), makeSplitColor(0, 255, 0), makeSplitColor(0, 255, 255),
          makeSplitColor(255, 0, 0), makeSplitColor(0, 0, 255), makeSplitColor(255, 255, 0)})
        if (free(c)) return c;
    // At most 256 colours are taken, so this ends within 257 steps.
    SplitColor c = makeSplitColor(255, 0, 254);
    while (!free(c)) --c;
    return c;
}

// An unset side stays empty, so 8 and nothing give "8," and two unset values give ",".
std::string pair(const std::optional<std::int32_t>& a, const std::optional<std::int32_t>& b) {
    return (a ? std::to_string(*a) : "") + "," + (b ? std::to_string(*b) : "");
}

}  // namespace

// The order of the passes matters: the glyphs are copied first, the entries they use are counted
// next, and only then are the split columns painted, since index and colour of the split depend on
// that count.
FontExtraction extractFont(const EngineFont& font) {
    FontExtraction out;
    const EngineText& text = font.text();
    const EnginePicture& picture = font.picture();

    std::vector<GlyphCut> cuts;
    cuts.reserve(text.map.size());
    std::string symbols;
    std::uint64_t width = 0;
    for (const EngineMapLine& line : text.map) {
        // Checked before the cast to char below, which would turn 0x141 into 0x41 without a word.
        if (line.code < 0 || line.code > 0xFF) {
            out.error = where(line) +
                        " is beyond one byte; a font made from a strip has one-byte "
                        "symbols only";
            return out;
        }
        // The symbols of a strip are one line of text.
        if (line.code == '\n' || line.code == '\r') {
            out.error = where(line) + " is a line break, which the symbols of a strip cannot hold";
            return out;
        }
        const GlyphCut cut = glyphCut(text, line, true);
        // The copy loop relies on this too: it fills a split column from the pixel before it, and
        // after a glyph of no width at the start of the strip there would be none.
        if (cut.width <= 0) {
            out.error =
                "the glyph of " + where(line) + " is no column wide; a strip cannot hold it";
            return out;
        }
        cuts.push_back(cut);
        symbols += static_cast<char>(line.code);
        width += static_cast<std::uint64_t>(cut.width) + 1;
    }
    // With no glyph, the strip is one split column, so the split colour still occurs in it.
    width = std::max<std::uint64_t>(width, 1);
    const auto height = static_cast<std::uint64_t>(picture.height);
    const auto side = static_cast<std::uint64_t>(RasterImage::kMaxSide);
    // The sides are checked before the product is formed and before the width is narrowed to 32
    // bits for the strip.
    if (width > side || height > side) {
        out.error = "the strip would be " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than the " + std::to_string(side) +
                    " on a side a picture may have";
        return out;
    }
    if (width * height > kMaxEnginePixels) {
        out.error = "the strip would be " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than the " + std::to_string(kMaxEnginePixels) +
                    " a picture may hold in Tessivane";
        return out;
    }
    std::optional<RasterImage> strip = RasterImage::create(static_cast<std::int32_t>(width),
                                                           picture.height, PixelFormat::indexed8);
    if (!strip) {
        out.error = "there is not enough memory for the strip";
        return out;
    }

    // Row by row, each glyph's span of the picture row; columns beyond the picture stay 0, which
    // the engine draws transparent as it draws columns beyond the picture. Each split column
    // repeats the pixel before it for now, so that it adds no entry to those the glyphs use.
    const auto pictureWidth = static_cast<std::int64_t>(picture.width);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* from =
            picture.indexes.data() +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        std::uint8_t* to = strip->row(y);
        for (const GlyphCut& cut : cuts) {
            // The part of the glyph that lies in the picture: in one 100 columns wide, a glyph 8
            // wide at column 96 gets 4 columns, and one at column 120 gets none.
            const std::int64_t inside =
                std::clamp<std::int64_t>(pictureWidth - cut.x, 0, cut.width);
            if (inside > 0) std::memcpy(to, from + cut.x, static_cast<std::size_t>(inside));
            // Moves on by the whole width, not by `inside`, so a glyph keeps its width where the
            // picture ends early.
            to += cut.width;
            *to = to[-1];
            ++to;
        }
    }
    std::array<bool, 256> used{};
    // Without glyphs the strip is one column that the split colour will fill, so its zeros must
    // not count as used.
    if (!cuts.empty()) {
        // Eight pixels at a time, and a stretch of background costs next to nothing.
        const std::uint8_t* p = strip->bytes().data();
        const std::size_t size = strip->bytes().size();
        std::uint64_t last = 0;
        bool started = false;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            // The copy avoids an unaligned read; byte order does not matter, as only the set of
            // values is kept.
            std::memcpy(&word, p + i, 8);
            // Without `started`, a first word of zeros would equal the initial `last` and entry 0
            // would go unmarked.
            if (started && word == last) continue;
            started = true;
            last = word;
            for (int shift = 0; shift < 64; shift += 8) used[(word >> shift) & 0xFF] = true;
        }
        for (; i < size; ++i) used[p[i]] = true;
    }

    const std::array<bool, 256> needed = neededEntries(used, text.def.colors);
    int split = -1;
    // Entry 0 is tried last, because it is the one drawn transparent.
    for (int i = 1; i < 256 && split < 0; ++i)
        if (!needed[static_cast<std::size_t>(i)]) split = i;
    if (split < 0 && !needed[0]) split = 0;
    if (split < 0) {
        out.error =
            "every palette entry is used by the glyphs or by the palette banks that "
            "recolour them, so none is left for the split colour";
        return out;
    }
    // Only `used` counts here, not `needed`: the split colour must differ from the colours that
    // pixels of the strip show, while an entry that only a bank needs colours no pixel of it.
    std::vector<SplitColor> taken;
    for (int i = 0; i < 256; ++i) {
        if (!used[static_cast<std::size_t>(i)]) continue;
        const Rgb& c = picture.palette[static_cast<std::size_t>(i)];
        taken.push_back(makeSplitColor(c.red, c.green, c.blue));
    }
    const SplitColor splitColor = unusedColor(taken);

    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::uint8_t* row = strip->row(y);
        std::int64_t x = 0;
        for (const GlyphCut& cut : cuts) {
            // Lands on the column right after each glyph: widths 5 and 3 put the split at columns
            // 5 and 9.
            x += cut.width;
            row[x++] = static_cast<std::uint8_t>(split);
        }
        if (cuts.empty()) row[0] = static_cast<std::uint8_t>(split);
    }
    // The whole palette goes in first; the other way round it would overwrite the split colour.
    strip->palette().assign(picture.palette.begin(), picture.palette.end());
    strip->palette()[static_cast<std::size_t>(split)] = {redOf(splitColor), greenOf(splitColor),
                                                         blueOf(splitColor)};

    const EngineDef& def = text.def;
    ExtractedFont& result = out.font.emplace();
    result.strip = std::move(*strip);
    result.symbols = std::move(symbols);
    result.splitColor = splitColor;
    result.splitIndex = static_cast<std::uint8_t>(split);
    result.properties = {def.sizeWidth, def.sizeHeight, def.spacingX, def.spacingY,
                         def.colors,    def.offsetX,    def.offsetY};
    if (def.type == "truetype") {
        result.notes.push_back(
            "the font's Type is TrueType, which Ikemen GO cannot draw from this font's picture; "
            "the font generated from the strip is a Variable one");
    }
    return out;
}

FontExtraction extractFontFile(const std::string& path) {
    FontExtraction out;
    const FontFileBytes file = readFontFile(path);
    if (!file.bytes) {
        out.error = file.error;
        return out;
    }
    const EngineFontLoad load = loadEngineFont(*file.bytes);
    if (!load.font) {
        out.error = path + ": " + fontLoadFailure(load);
        return out;
    }
    out = extractFont(*load.font);
    // extractFont knows no path, so its message gets one here; the error of readFontFile is passed
    // on as it is.
    if (!out.font) out.error = path + ": " + out.error;
    return out;
}

namespace {

constexpr int kStripNames = 100;

// Only the last extension is dropped: "fonts/big.v1.fnt" gives "fonts/big.v1-strip.pcx", and with
// `n` of 2 "fonts/big.v1-strip-2.pcx".
std::string stripName(const std::string& fontPath, int n) {
    const std::filesystem::path font(fontPath);
    const std::string stem = (font.parent_path() / font.stem()).string();
    return stem + "-strip" + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".pcx";
}

}  // namespace

std::string freeStripPath(const std::string& fontPath) {
    // Only ENOENT makes a name free. After any other failure of lstat the file may exist, so the
    // next name is tried.
    for (int n = 1; n <= kStripNames; ++n) {
        const std::string candidate = stripName(fontPath, n);
        struct stat info {};
        // A dangling link is a taken name too: writing there would create its target.
        if (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) return candidate;
    }
    return {};
}

std::string stripPathFor(const std::string& fontPath, std::span<const std::uint8_t> strip,
                         bool* reused) {
    if (reused) *reused = false;
    for (int n = 1; n <= kStripNames; ++n) {
        const std::string candidate = stripName(fontPath, n);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) {
            // A gap does not end the search: the strip may be held under a later name although an
            // earlier one was deleted.
            if (errno == ENOENT) continue;
            // Any other failure ends the search for a match, and freeStripPath below decides.
            break;
        }
        // Only a plain file of the very size is read: a link may point anywhere.
        if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != strip.size())
            continue;
        const FileBytes held = readBounded(candidate, strip.size());
        // Compares the length again as well as the bytes, as the file may have changed since
        // lstat.
        if (held && std::ranges::equal(held.bytes, strip)) {
            if (reused) *reused = true;
            return candidate;
        }
    }
    return freeStripPath(fontPath);
}

SymbolsText symbolsText(std::string_view bytes) {
    // One byte that the default code page leaves undefined sends the whole text to ISO-8859-1, not
    // just that byte, since a single code page must take all the symbols back.
    if (auto text = decodeSymbols(bytes, kDefaultCodePage))
        return {std::move(*text), std::string(kDefaultCodePage)};
    return {decodeSymbols(bytes, "ISO-8859-1").value_or(std::string()), "ISO-8859-1"};
}

std::vector<std::string> generateArguments(const ExtractedFont& font, const std::string& imagePath,
                                           const std::string& outputPath,
                                           const std::string& symbolsFile) {
    return generateArguments(font.properties, font.splitColor, symbolsText(font.symbols), imagePath,
                             outputPath, symbolsFile);
}

std::vector<std::string> generateArguments(const FontProperties& p, SplitColor splitColor,
                                           const SymbolsText& symbols, const std::string& imagePath,
                                           const std::string& outputPath,
                                           const std::string& symbolsFile) {
    std::vector<std::string> args{"generate", "--image", imagePath};
    // With a file named, the decoded text is left out of the arguments altogether.
    if (symbolsFile.empty()) {
        args.insert(args.end(), {"--symbols", symbols.utf8});
    } else {
        args.insert(args.end(), {"--symbols-file", symbolsFile});
    }
    // Unset properties are still passed, as an empty value or a bare comma, so each option keeps
    // its value behind it.
    args.insert(args.end(),
                {"--split-color", colorHex(splitColor), "--size", pair(p.sizeWidth, p.sizeHeight),
                 "--spacing", pair(p.spacingX, p.spacingY), "--colors",
                 p.colors ? std::to_string(*p.colors) : std::string(), "--offset",
                 pair(p.offsetX, p.offsetY)});
    if (!symbols.codePage.empty() && symbols.codePage != kDefaultCodePage)
        args.insert(args.end(), {"--codepage", symbols.codePage});
    args.insert(args.end(), {"--output", outputPath});
    return args;
}

std::string colorHex(SplitColor color) {
    // Two digits a channel, so small values keep their zero: 16, 32, 1 gives "#102001".
    return "#" + hexText(redOf(color), 2) + hexText(greenOf(color), 2) + hexText(blueOf(color), 2);
}

}  // namespace tessivane
