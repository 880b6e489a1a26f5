// Drawing the glyphs of a TrueType, OpenType or bitmap face (anything FreeType opens) into a strip
// the glyph scan cuts again: one cell per symbol, each as wide as the glyph's advance, all on one
// baseline, each followed by one column of a split colour no glyph uses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fontgen/font_properties.h"
#include "image/png_codec.h"
#include "image/raster_image.h"

namespace tessivane {

enum class RasterMode {
    mono,   // hinted for one bit per pixel; a bitmap face's strikes at their own sizes
    gray,   // anti-aliased; the coverage as a ramp of palette entries at the top of the palette
    color,  // anti-aliased; the coverage as the alpha of an RGBA strip
};

struct RasterOptions {
    std::int32_t pixelSize = 16;
    RasterMode mode = RasterMode::mono;
    SplitColor color = makeSplitColor(255, 255, 255);
    // mono and gray: the font's Colors; the glyphs' entries fit its one bank at the top.
    std::int32_t colors = 255;
    std::int32_t outline = 0;  // the border's width in pixels; 0 for none
    SplitColor outlineColor = makeSplitColor(0, 0, 0);
    bool shadow = false;
    std::int32_t shadowX = 0;
    std::int32_t shadowY = 0;
    SplitColor shadowColor = makeSplitColor(0, 0, 0);
    // Symbols the face has no glyph for are left out instead of failing the strip.
    bool skipMissing = false;
};

inline constexpr std::int32_t kMaxRasterPixelSize = 1024;
inline constexpr std::int32_t kMaxRasterOutline = 64;
inline constexpr std::int32_t kMaxRasterShadow = 256;
// Fonts larger than this are surely not fonts; the file is refused before it is read.
inline constexpr std::uint64_t kMaxFaceFileBytes = std::uint64_t{256} << 20;

struct RasterStrip {
    // indexed8 (mono and gray: index 0 transparent) or rgba32 (color: the split columns opaque).
    RasterImage strip;
    std::u32string symbols;  // the symbols drawn, in strip order (without those skipped)
    std::u32string skipped;  // the symbols left out for want of a glyph, in the order asked
    SplitColor splitColor = 0;
    // The engine moves on by a cell's width and Spacing x. An outline and a shadow widen every
    // cell alike, by `extraLeft` and `extraRight` columns, and a Spacing x of minus their sum
    // takes that back, so the pen moves on by the face's own advance; for a space (which the
    // engine moves on by Size width and Spacing x) Size width is the space's advance plus the sum.
    std::int32_t spaceAdvance = 0;
    std::int32_t extraLeft = 0;
    std::int32_t extraRight = 0;
    std::int32_t spacingX() const { return -(extraLeft + extraRight); }
    std::int32_t sizeWidth() const { return spaceAdvance + extraLeft + extraRight; }
    std::int32_t baseline = 0;       // rows above the baseline: the first row below it
    std::vector<std::string> notes;  // what the user should know: widened cells, a moved baseline
};

// The [Def] values of the font made from the strip drawn with `options`: Size as the space's
// advance (with the outline and shadow) by the strip's height, the Spacing x that keeps the face's
// own advance, Spacing y 0, the Colors the glyphs were drawn for (255 for a color strip, which is
// converted on the way in), Offset 0,0. The command line prints them and the window fills them in.
FontProperties stripFontProperties(const RasterStrip& strip, const RasterOptions& options);

// A color strip (rgba32: blue, green, red, alpha) as the pixels of its PNG file.
RgbaPixels colorStripPixels(const RasterImage& strip);

struct RasterResult {
    std::optional<RasterStrip> strip;
    std::string error;  // why there is none: "no glyph for ...", "at most 1024 pixels", ...
};

struct FaceOpening;

// A face opened by FreeType from bytes it keeps for as long as the face lives.
class FontFace {
  public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    std::string familyName() const;
    std::int64_t faceCount() const;
    // The pixel sizes of the face's bitmap strikes; empty for a face of outlines only.
    std::vector<std::int32_t> strikeSizes() const;
    bool scalable() const;

    // The symbols drawn at `options.pixelSize`.
    RasterResult rasterize(std::u32string_view symbols, const RasterOptions& options);

    struct State;

  private:
    friend FaceOpening openFace(std::vector<std::uint8_t> bytes, std::int64_t faceIndex);
    explicit FontFace(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct FaceOpening {
    std::unique_ptr<FontFace> face;
    std::string error;  // FreeType's reason, when there is no face: "unknown file format"
};

// Face `faceIndex` (0 for the first) of a font file's bytes.
FaceOpening openFace(std::vector<std::uint8_t> bytes, std::int64_t faceIndex = 0);

// The font file at `path` read whole (at most kMaxFaceFileBytes) and opened; the error names the
// file: "PATH: no such file", "PATH: unknown file format".
FaceOpening openFaceFile(const std::string& path, std::int64_t faceIndex = 0);

// FreeType's words for one of its error codes, such as "unknown file format".
std::string freeTypeReason(int error);

// "U+0041 'A'", or "U+0007" for a character that does not print.
std::string symbolName(char32_t symbol);

}  // namespace tessivane
