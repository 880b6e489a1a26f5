// Faces: FreeType opening hostile font files from bytes, and the rasterizer drawing whatever
// glyphs it hands back. Every strip must hold its cells and split columns where it says.
#include <string>
#include <vector>

#include "fontgen/rasterizer.h"
#include "fuzz_support.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

void checkStrip(const RasterStrip& s, RasterMode mode) {
    checkPicture(s.strip);
    require(!s.strip.empty(), "an empty strip");
    require(s.strip.pixelFormat() ==
                (mode == RasterMode::color ? PixelFormat::rgba32 : PixelFormat::indexed8),
            "the strip's format is not the mode's");
    require(!s.symbols.empty(), "a strip of no symbols");
    require(s.baseline >= 0 && s.baseline <= s.strip.height(), "the baseline outside the strip");
    // The split columns: every pixel in the split colour, and exactly one per symbol.
    std::size_t columns = 0;
    for (std::int32_t x = 0; x < s.strip.width(); ++x) {
        std::int32_t split = 0;
        for (std::int32_t y = 0; y < s.strip.height(); ++y)
            split += s.strip.pixelColor(x, y) == s.splitColor;
        require(split == 0 || split == s.strip.height(), "the split colour inside a cell");
        if (split != 0) {
            require(x > 0, "a split column with no cell before it");
            ++columns;
        }
    }
    require(columns == s.symbols.size(), "not one split column per symbol");
    require(s.strip.pixelColor(s.strip.width() - 1, 0) == s.splitColor,
            "the strip does not end in a split column");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FaceOpening opened = openFace(std::vector<std::uint8_t>(data, data + size));
    if (!opened.face) {
        require(!opened.error.empty(), "a face refused without a reason");
        return 0;
    }
    FontFace& face = *opened.face;
    const std::vector<std::int32_t> strikes = face.strikeSizes();
    // Small sizes keep each run quick; a bitmap face is drawn at its first strike.
    const std::int32_t size1 = face.scalable() ? 11 : (strikes.empty() ? 11 : strikes.front());
    const std::u32string symbols = U" AB!jg\u00e9\u4e00";
    struct Try {
        RasterMode mode;
        std::int32_t outline;
        bool shadow;
    };
    for (const Try t : {Try{RasterMode::mono, 0, false}, Try{RasterMode::gray, 1, true},
                        Try{RasterMode::color, 0, true}}) {
        RasterOptions options;
        options.pixelSize = size1;
        options.mode = t.mode;
        options.outline = t.outline;
        options.shadow = t.shadow;
        options.shadowX = 1;
        options.shadowY = 2;
        options.skipMissing = true;
        options.colors = 32;
        const RasterResult drawn = face.rasterize(symbols, options);
        if (!drawn.strip) {
            require(!drawn.error.empty(), "no strip and no reason");
            continue;
        }
        checkStrip(*drawn.strip, t.mode);
        require(drawn.strip->symbols.size() + drawn.strip->skipped.size() <= symbols.size(),
                "more symbols than asked");
    }
    return 0;
}
