// The FNT reader behind `inspect`: any bytes give a report that stays inside the file, and both
// printed forms of it come out whole, the JSON one as valid UTF-8 without raw control bytes; a
// font the engine loads draws, and extracts to a strip whose glyphs are found again.
#include <sstream>
#include <string>

#include "base/utf8.h"
#include "cli/inspect_output.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/font_extract.h"
#include "fontgen/glyph_scan.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

bool validJsonText(const std::string& s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') return false;
    }
    return isValidUtf8(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (claimsLargePicture(bytes(data, size))) return 0;
    const FntReport report = readFnt(bytes(data, size));
    require(report.fileSize == size, "file size misreported");
    require(report.headerComplete == (size >= 64), "header completeness misreported");
    if (report.picture) {
        require(report.headerComplete, "a picture without a header");
        require(std::uint64_t{report.header.pcxOffset} + report.header.pcxSize <= size,
                "a picture outside the file");
    }
    if (report.textReadable) {
        require(std::uint64_t{report.header.textOffset} + report.header.textSize <= size,
                "a text block outside the file");
    } else {
        require(report.text.map.empty() && report.text.defEntries.empty(),
                "text read from outside the file");
    }
    // The report of a file with errors must say so.
    bool anyError = false;
    for (const FntFinding& f : report.findings) {
        require(!f.message.empty(), "a finding without a message");
        anyError |= f.severity == FindingSeverity::error;
    }
    require(report.findings.size() <= kMaxFindings, "more findings kept than the cap");
    require(report.readable() == !(anyError || report.errorsNotKept),
            "readable() disagrees with the findings");
    // What render draws with: whatever the engine loads must draw without reading outside it.
    const EngineFontLoad font = loadEngineFont(bytes(data, size));
    require(report.loads == font.font.has_value(), "loads disagrees with the engine's loading");
    if (font.font) {
        for (const EngineMapLine& line : font.font->text().map)
            require(line.cell < font.font->text().mapLines, "a map line outside [Map]");
        for (const bool honourType : {false, true}) {
            RenderOptions options;
            options.honourType = honourType;
            const RenderedText drawn = renderText(*font.font, "A z0 \xC3\xA9;", options);
            require(drawn.image || !drawn.error.empty(), "no image and no reason");
            if (drawn.image)
                require(drawn.image->rgba.size() ==
                            std::size_t(drawn.image->width) * std::size_t(drawn.image->height) * 4,
                        "an image of the wrong size");
        }
        // What extract writes: a strip in which the scan finds every glyph again, one per symbol.
        const FontExtraction extracted = extractFont(*font.font);
        require(extracted.font || !extracted.error.empty(), "no strip and no reason");
        if (extracted.font) {
            const ExtractedFont& e = *extracted.font;
            require(findGlyphs(e.strip, e.splitColor).size() == e.symbols.size(),
                    "the strip's glyphs and symbols do not pair up");
        }
    }

    std::ostringstream text;
    cli::printReport(text, "font.fnt", report);
    require(!text.str().empty(), "an empty report");
    std::ostringstream json;
    cli::printReportJson(json, "font.fnt", report);
    require(validJsonText(json.str()), "the JSON report is not clean UTF-8 text");
    return 0;
}
