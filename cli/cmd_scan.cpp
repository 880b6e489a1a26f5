#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/inspect_output.h"
#include "cli/picture_input.h"
#include "cli/values.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_writer.h"
#include "fontgen/glyph_findings.h"
#include "fontgen/glyph_scan.h"
#include "image/picture_loader.h"
#include "image/picture_rows.h"

namespace tessivane::cli {
namespace {

struct ScanOptions {
    std::string image;
    std::string symbols;
    std::string splitColor;
    std::string codePage{kDefaultCodePage};
    std::string format;
};

// The symbols as typed, one UTF-8 character each, so the left-over ones print as typed. The text
// has been checked by the encoding already; a stray byte would still count as one.
std::vector<std::string> utf8Characters(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t n = std::max<std::size_t>(decodeUtf8(text).length, 1);
        out.emplace_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

void sayColorError(const std::string& error, Console& console) {
    console.err << "tessivane-cli scan: --split-color " << cutLongWords(error) << '\n';
}

// The picture's separator columns. A PCX is scanned a band at a time as it is read, so the memory
// follows its width, not its area; with a pixel's colour it is read twice, up to that pixel's row
// first. Other pictures are decoded whole.
std::optional<ColumnScan> scanPicture(const std::string& path, const ColorChoice& color,
                                      Console& console) {
    if (!streamsAsPcx(path)) {
        // Its warnings are said as it is loaded.
        const std::optional<RasterImage> picture = loadPictureOrSay(path, console, "scan");
        if (!picture) return std::nullopt;
        std::string error;
        const auto splitColor = resolveColor(color, *picture, error);
        if (!splitColor) {
            sayColorError(error, console);
            return std::nullopt;
        }
        RasterRows rows(*picture);
        ColumnScan columns = scanRows(rows, *splitColor);
        // A JPEG's compression leaves a column drawn in the split colour all but that colour.
        if (columns.glyphs().size() <= 1 && splitColorNearlyFillsColumn(*picture, *splitColor))
            console.warn("scan", std::string(kNearSplitColorText));
        return columns;
    }
    std::unique_ptr<PictureRows> rows = openPictureRowsOrSay(path, console, "scan");
    if (!rows) return std::nullopt;
    SplitColor splitColor = color.color;
    if (color.fromPixel) {
        if (std::string error; !pixelInside(color, rows->width(), rows->height(), error)) {
            sayColorError(error, console);
            return std::nullopt;
        }
        splitColor = pixelColorOf(*rows, color.x, color.y);
        rows.reset();  // one stream's buffers at a time
        rows = openPictureRowsOrSay(path, console, "scan");
        if (!rows) return std::nullopt;
    }
    ColumnScan columns = scanRows(*rows, splitColor);
    sayPictureWarnings(path, rows->warnings(), console, "scan");
    return columns;
}

int scan(const ScanOptions& o, Console& console) {
    if (!acceptPictureFormat(o.format, console, "scan")) return 2;
    const ColorChoice color = parseColor(o.splitColor);
    if (!color.valid) {
        console.err << "tessivane-cli scan: --split-color \"" << cutLongWords(o.splitColor)
                    << "\" is not #RRGGBB, R,G,B (0 to 255 each) or pixel:X,Y"
                       " (see tessivane-cli scan --help)\n";
        return 2;
    }
    const std::string_view line = firstLine(o.symbols);
    EncodedSymbols symbols = encodeSymbols(line, o.codePage);
    if (!symbols.bytes) {
        console.err << "tessivane-cli scan: " << cutLongWords(symbols.error) << '\n';
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::optional<ColumnScan> columns = scanPicture(o.image, color, console);
    if (!columns) return 1;
    console.verbose("scan", "scanned: " + std::to_string(columns->glyphs().size()) + " glyphs in " +
                                elapsedSince(start));
    for (const GlyphEntry& glyph : columns->entries(*symbols.bytes)) {
        console.out << FntWriter::renderMapLine(glyph) << '\n';
    }
    const std::size_t glyphs = columns->glyphs().size();
    const std::size_t given = symbols.bytes->size();
    std::string left;
    if (given > glyphs) {
        const auto characters = utf8Characters(line);
        if (characters.size() == given) {
            for (std::size_t i = glyphs; i < given; ++i) left += characters[i];
        } else {
            left = symbols.bytes->substr(glyphs);
        }
    }
    const std::string summary = pairingSummary(glyphs, given, left);
    console.note("tessivane-cli scan: " + summary);
    return 0;
}

}  // namespace

void addScanCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "scan", "Print the map lines a generate would write, and how glyphs and symbols pair up.");
    auto o = std::make_shared<ScanOptions>();
    cmd->add_option("IMAGE", o->image, "the picture of the glyphs; - reads standard input")
        ->required()
        ->type_name("PATH");
    addPictureFormatOption(*cmd, o->format);
    cmd->add_option("--symbols", o->symbols, "the symbols in picture order (first line counts)")
        ->required();
    cmd->add_option("--split-color,--split-colour", o->splitColor,
                    "colour of the separator columns: #RRGGBB, R,G,B or pixel:X,Y")
        ->required()
        ->type_name("COLOUR");
    cmd->add_option("--codepage", o->codePage, "8-bit code page of the symbols")
        ->capture_default_str()
        ->type_name("NAME");
    cmd->callback([o, &status, &console] { status = scan(*o, console); });
}

}  // namespace tessivane::cli
