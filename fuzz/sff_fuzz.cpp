// The SFF reader behind FNT v2 `inspect` and `render`: any bytes are read without leaving them,
// every sprite picture is as large as it says, a font the engine loads draws in each bank, and the
// report agrees with its findings.
#include <string>

#include "base/utf8.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/fnt_v2/font_extract_v2.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fontgen/fnt_v2/sff_file.h"
#include "fontgen/glyph_scan.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

// Recomputes what readable() should answer from the findings and the two flags, so a report cannot
// contradict itself.
void checkReport(const FntV2Report& r) {
    bool anyError = false;
    for (const FntFinding& f : r.findings) {
        require(!f.message.empty(), "a finding without a message");
        anyError |= f.severity == FindingSeverity::error;
    }
    require(r.findings.size() <= kMaxFindings, "more findings kept than the cap");
    // The report keeps a capped number of findings, so an error may have none to show for it;
    // errorsNotKept stands in for those.
    require(r.readable() == (r.loads && !anyError && !r.errorsNotKept),
            "readable() disagrees with the findings");
}

}  // namespace

// Reads the input as an SFF file and decodes its sprites, then loads, draws, extracts and inspects
// it under two fixed definitions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = bytes(data, size);
    const SffRead read = readSff(input);
    // Exactly one of the two must hold: a file with an empty error, or no file and a reason.
    require(read.file.has_value() != !read.error.empty(), "neither a file nor a reason");
    if (read.file) {
        const SffFile& f = *read.file;
        require(f.sprites.size() == f.spriteCount, "sprites lost");
        for (std::size_t i = 0; i < f.sprites.size(); ++i) {
            // A sprite may show itself or an earlier one, so following sources can never run in a
            // circle.
            require(f.sprites[i].source <= i, "a sprite showing a later one");
            const SpritePicture p = decodeSprite(f, input, i);
            // One byte per pixel here, four for rgba: a 2 by 3 sprite needs 6 or 24 bytes. The
            // casts widen before multiplying.
            if (p.kind == SpriteKind::indexed)
                require(p.pixels.size() == std::size_t(p.width) * std::size_t(p.height),
                        "indexed pixels of the wrong size");
            if (p.kind == SpriteKind::rgba)
                require(p.pixels.size() == std::size_t(p.width) * std::size_t(p.height) * 4,
                        "colour pixels of the wrong size");
        }
    }
    // The same bytes run under a definition with a cell size and spacing, and under one with
    // sprite banks.
    for (const char* def : {"[Def]\nSize = 4,4\nSpacing = 1\nFile = x.sff\n",
                            "[Def]\nBankType = sprite\nFile = x.sff\n"}) {
        const FontDef parsed = readFontDef(def);
        const EngineFontV2Load font = loadEngineFontV2(parsed, input);
        require(font.font.has_value() != !font.error.empty(), "neither a font nor a reason");
        if (font.font) {
            for (const std::int32_t bank : font.font->banks()) {
                RenderOptions o;
                o.bank = bank;
                // The text mixes plain letters, a space, a two-byte UTF-8 character and a lone
                // 0xFF, which is not UTF-8.
                const RenderedText drawn = renderTextV2(*font.font, "A z\xC3\xA9\xFF", o);
                require(drawn.image || !drawn.error.empty(), "no image and no reason");
                if (drawn.image)
                    require(drawn.image->rgba.size() == std::size_t(drawn.image->width) *
                                                            std::size_t(drawn.image->height) * 4,
                            "an image of the wrong size");
                // The first bank above 3 is still drawn, then the loop stops, which keeps one
                // input from costing too much.
                if (bank > 3) break;
            }
            // What extract writes: a strip in which the scan finds every glyph again.
            const FontExtractionV2 x = extractFontV2(*font.font);
            require(x.font || !x.error.empty(), "no strip and no reason");
            if (x.font) {
                checkPicture(x.font->strip);
                // Counts characters, not bytes: the two-byte U+00E9 is one symbol and must match
                // one glyph.
                std::size_t symbols = 0;
                for (std::size_t at = 0; at < x.font->symbols.size(); ++symbols) {
                    const Utf8Char c = decodeUtf8(std::string_view(x.font->symbols).substr(at));
                    require(bool(c), "symbols that are not UTF-8");
                    at += c.length;
                }
                require(findGlyphs(x.font->strip, x.font->splitColor).size() == symbols,
                        "the strip's glyphs and symbols do not pair up");
            }
        }
        // Runs even when no font was loaded, since a report is due for unreadable files too.
        checkReport(inspectFontV2(def, std::vector<std::uint8_t>(input.begin(), input.end()), ""));
    }
    return 0;
}
