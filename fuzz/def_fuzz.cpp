// The .def reader of FNT v2 fonts: any text is read as the engine reads it, with values in the
// engine's ranges and lines inside the text, and the report on it (with a small sprite file
// beside) agrees with its findings.
#include <string>

#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/fnt_v2/fnt_v2_writer.h"
#include "fontgen/fnt_v2/font_report_v2.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

const std::vector<std::uint8_t>& spriteFile() {
    static const std::vector<std::uint8_t> sff = [] {
        RasterImage strip = *RasterImage::create(6, 3, PixelFormat::indexed8);
        for (std::int32_t x = 0; x < 6; ++x) strip.row(1)[x] = static_cast<std::uint8_t>(x * 40);
        const std::vector<GlyphEntry> glyphs = {{0, 0, 2}, {0, 2, 4}};
        FontProperties p;
        p.colors = 32;
        return FntV2Writer::build(strip, glyphs, "A\xC3\x89", p, "x").sff;
    }();
    return sff;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FontDef d = readFontDef(text);
    require(d.defs.empty() ? d.colors == 0 : d.colors >= 1 && d.colors <= 255,
            "Colors outside the engine's range");
    for (const FontDefSection& s : d.defs) {
        require(s.line >= 1 && s.line <= d.lineCount, "a section outside the text");
        for (const EngineDefEntry& e : s.entries) {
            require(e.line > s.line && e.line <= d.lineCount, "a key outside its section");
            require(!e.name.empty(), "a key without a name");
        }
    }
    if (!d.file.empty()) require(!sffSearchPaths("fonts/a.def", d.file).empty(), "nowhere to look");
    const FntV2Report r = inspectFontV2(text, spriteFile(), "");
    bool anyError = false;
    for (const FntFinding& f : r.findings) anyError |= f.severity == FindingSeverity::error;
    require(r.readable() == (r.loads && !anyError && !r.errorsNotKept),
            "readable() disagrees with the findings");
    return 0;
}
