/*
 * Draws a set of symbols from a font face, through FreeType, into one strip picture: a cell per
 * symbol, each followed by one separator column in a colour no cell uses, so that the glyph scan
 * can cut it again. Opening a face binds the FreeType objects and the font bytes into one shared
 * state, which sets up size, stroker and glyph slot for later calls. Rasterizing then runs in
 * passes: load and draw each glyph into coverage layers, measure the cells and the common height,
 * compose the pixels, and last pick the split colour and write the separators. Failures come back
 * as text in the result.
 */
#include "fontgen/rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "base/file_read.h"
#include "base/utf8.h"
#include "fontgen/fnt_v1/engine_model.h"

namespace tessivane {

// Owns everything FreeType needs for one face. A state may be dropped half built when opening
// fails, so the three pointers stay null until they hold something that has to be released.
struct FontFace::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    std::vector<std::uint8_t> bytes;  // FreeType reads the face from these for as long as it lives

    // The stroker and the face go before the library they were made from. `bytes` is destroyed
    // after this body has run, so the face still has its data while FT_Done_Face works on it.
    ~State() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// One layer of a glyph as 8-bit coverage, placed as FreeType places bitmaps: `left` columns right
// of the pen, `top` rows above the baseline.
struct Coverage {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> values;

    // True for glyphs without ink, such as most spaces, and for those coverageOf blanks. Such a
    // layer takes no part in measuring or sampling.
    bool empty() const { return width == 0 || rows == 0; }
    // No range check here: the caller keeps x below `width` and y below `rows`. Row 0 is the top
    // one and rows have no padding.
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Copies a FreeType bitmap of whatever pixel mode into one byte a pixel, 0 to 255, top row first.
// Being a copy, it outlives the glyph or slot it came from, which drawLayers frees or reuses right
// afterwards.
Coverage coverageOf(const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top) {
    Coverage c;
    c.left = left;
    c.top = top;
    c.width = static_cast<std::int32_t>(bitmap.width);
    c.rows = static_cast<std::int32_t>(bitmap.rows);
    const int pitch = bitmap.pitch;
    // FreeType hands a damaged face's glyph over with a size but no pixels, or rows too short for
    // it; such a glyph is drawn blank rather than read beyond its rows.
    const std::int64_t rowBytes =
        bitmap.pixel_mode == FT_PIXEL_MODE_MONO    ? (std::int64_t{c.width} + 7) / 8
        : bitmap.pixel_mode == FT_PIXEL_MODE_GRAY2 ? (std::int64_t{c.width} + 3) / 4
        : bitmap.pixel_mode == FT_PIXEL_MODE_GRAY4 ? (std::int64_t{c.width} + 1) / 2
        : bitmap.pixel_mode == FT_PIXEL_MODE_BGRA  ? std::int64_t{c.width} * 4
                                                   : std::int64_t{c.width};
    // The pitch must cover the packed bytes of a row: a mono bitmap 10 pixels wide needs (10 + 7)
    // / 8 = 2. A failing glyph becomes an empty layer and is not an error.
    if (bitmap.buffer == nullptr || std::abs(std::int64_t{pitch}) < rowBytes) {
        c.width = c.rows = 0;
        return c;
    }
    c.values.assign(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.rows), 0);
    for (std::int32_t y = 0; y < c.rows; ++y) {
        // A negative pitch means the rows are stored from the bottom up.
        const unsigned char* row =
            pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * pitch
                       : bitmap.buffer + static_cast<std::ptrdiff_t>(c.rows - 1 - y) * -pitch;
        std::uint8_t* out = c.values.data() + static_cast<std::size_t>(y) * c.width;
        for (std::int32_t x = 0; x < c.width; ++x) {
            switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_MONO:
                    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by
                    // 5.
                    out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
                    break;
                case FT_PIXEL_MODE_GRAY: {
                    // Scales to 0..255 by the bitmap's own number of grays. With 17 grays `levels`
                    // is 16, and a value of 8 becomes 8 * 255 / 16 = 127. The cap holds values
                    // above the declared range at 255 instead of letting them wrap.
                    const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
                    out[x] = static_cast<std::uint8_t>(std::min(255u, row[x] * 255u / levels));
                    break;
                }
                case FT_PIXEL_MODE_GRAY2:
                    // Four pixels a byte, leftmost in the top bits. Multiplying by 85 spreads 0..3
                    // over 0..255.
                    out[x] =
                        static_cast<std::uint8_t>(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
                    break;
                case FT_PIXEL_MODE_GRAY4:
                    // Two pixels a byte, the even column in the high half. Multiplying by 17
                    // spreads 0..15 over 0..255.
                    out[x] =
                        static_cast<std::uint8_t>(((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15) * 17);
                    break;
                case FT_PIXEL_MODE_BGRA:
                    out[x] = row[4 * x + 3];  // colour glyphs: only their shape is drawn
                    break;
                default:
                    out[x] = 0;
                    break;
            }
        }
    }
    return c;
}

// The shape grown by a disc of `radius` pixels, for bitmap faces, which have no outline to stroke.
Coverage dilated(const Coverage& shape, std::int32_t radius) {
    // The canvas gains `radius` pixels on every side, so a disc around any source pixel fits and
    // the writes below need no clipping. `top` grows because it counts upwards from the baseline.
    Coverage out;
    out.left = shape.left - radius;
    out.top = shape.top + radius;
    out.width = shape.width + 2 * radius;
    out.rows = shape.rows + 2 * radius;
    out.values.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.rows), 0);
    // Half the disc's width for each row of it, worked out once. A radius of 2 gives 0, 1, 2, 1, 0
    // for dy from -2 to 2.
    std::vector<std::int32_t> reach(static_cast<std::size_t>(2 * radius + 1));
    for (std::int32_t dy = -radius; dy <= radius; ++dy) {
        std::int32_t dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius) ++dx;
        reach[static_cast<std::size_t>(dy + radius)] = dx;
    }
    for (std::int32_t y = 0; y < shape.rows; ++y) {
        for (std::int32_t x = 0; x < shape.width; ++x) {
            const std::uint8_t v = shape.at(x, y);
            // A zero could not raise any maximum, so blank pixels skip the whole disc.
            if (v == 0) continue;
            for (std::int32_t dy = -radius; dy <= radius; ++dy) {
                const std::int32_t r = reach[static_cast<std::size_t>(dy + radius)];
                // Points at the disc's centre column, so that `dx` may be negative. Where discs
                // overlap the strongest coverage stays, which makes the result independent of the
                // order of the pixels.
                std::uint8_t* row = out.values.data() +
                                    static_cast<std::size_t>(y + radius + dy) * out.width +
                                    static_cast<std::size_t>(x + radius);
                for (std::int32_t dx = -r; dx <= r; ++dx) row[dx] = std::max(row[dx], v);
            }
        }
    }
    return out;
}

// Takes its shape by value, so the layer the shadow is cast from keeps its own place.
Coverage shifted(Coverage shape, std::int32_t dx, std::int32_t dy) {
    shape.left += dx;
    shape.top -= dy;  // a shadow below the glyph has a positive dy
    return shape;
}

// One symbol's drawn layers, all placed from the same pen position and baseline. drawLayers fills
// the advance and the layers; cellLeft and cellWidth are set later, when rasterize measures the
// cells.
struct GlyphLayers {
    char32_t symbol = 0;
    std::int32_t advance = 0;
    Coverage glyph;
    Coverage outline;
    Coverage shadow;
    std::int32_t cellLeft = 0;  // the cell's first column, from the pen
    std::int32_t cellWidth = 0;
};

// Colour strips use gray rendering too: the coverage serves as the alpha of each layer.
FT_Render_Mode renderModeFor(RasterMode mode) {
    return mode == RasterMode::mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
}

// The layers of the glyph in the face's slot, or FreeType's error.
FT_Error drawLayers(FontFace::State& s, const RasterOptions& o, GlyphLayers& out) {
    FT_GlyphSlot slot = s.face->glyph;
    // FreeType's advance counts 64ths of a pixel; adding 32 rounds to the nearest. An advance of
    // 650 gives 682 >> 6 = 10.
    out.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
    const FT_Render_Mode mode = renderModeFor(o.mode);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // FT_Get_Glyph makes a copy that this function has to free. From here on errors travel in
        // `e`: the first one skips the remaining drawing steps but still reaches the clean-up
        // below, so an early return in between would leak.
        FT_Glyph glyph = nullptr;
        if (FT_Error e = FT_Get_Glyph(slot, &glyph)) return e;
        FT_Glyph border = nullptr;
        FT_Error e = 0;
        // The stroking works on a second copy, since it replaces the glyph it is given and the
        // unstroked shape is still needed for the fill.
        if (o.outline > 0 && !(e = FT_Glyph_Copy(glyph, &border))) {
            // `false` asks for the outside border, the shape grown outwards, and `true` frees the
            // glyph being replaced. `border` then holds the new glyph, so one FT_Done_Glyph is
            // enough at the end. The stroker's radius must have been set before, as rasterize
            // does.
            e = FT_Glyph_StrokeBorder(&border, s.stroker, false, true);
            if (!e) e = FT_Glyph_To_Bitmap(&border, mode, nullptr, true);
            if (!e) {
                const auto* b = reinterpret_cast<FT_BitmapGlyph>(border);
                out.outline = coverageOf(b->bitmap, b->left, b->top);
            }
        }
        if (!e) e = FT_Glyph_To_Bitmap(&glyph, mode, nullptr, true);
        if (!e) {
            const auto* b = reinterpret_cast<FT_BitmapGlyph>(glyph);
            out.glyph = coverageOf(b->bitmap, b->left, b->top);
        }
        if (border) FT_Done_Glyph(border);
        FT_Done_Glyph(glyph);
        if (e) return e;
    } else {
        // A glyph that is neither outline nor bitmap is rendered in the slot first, after which it
        // can be read as a bitmap like the others.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            if (FT_Error e = FT_Render_Glyph(slot, mode)) return e;
        }
        out.glyph = coverageOf(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
        if (o.outline > 0) out.outline = dilated(out.glyph, o.outline);
    }
    // With an outline the shadow is that of the outlined shape, otherwise it would be too thin for
    // what casts it. This has to follow the drawing of both layers.
    if (o.shadow) {
        out.shadow = shifted(o.outline > 0 ? out.outline : out.glyph, o.shadowX, o.shadowY);
    }
    return 0;
}

// How far the glyph in the slot reaches from the pen in pixels, across or up and down, before
// it is drawn: its advance, its outline's box or its bitmap.
std::int64_t glyphSpan(FT_GlyphSlot slot) {
    // Distances are taken without their sign, in whole pixels, so a glyph lying far to the left or
    // below counts like one far to the right.
    const auto pixels = [](FT_Pos p) { return std::abs(static_cast<std::int64_t>(p)) / 64; };
    std::int64_t span = pixels(slot->advance.x);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box{};
        // The control box also spans the curve's control points, so it may exceed the inked shape
        // but does not fall short of it. It is found without rendering anything.
        FT_Outline_Get_CBox(&slot->outline, &box);
        for (const FT_Pos p : {box.xMin, box.xMax, box.yMin, box.yMax})
            span = std::max(span, pixels(p));
    } else {
        // Offset plus size is an upper bound: a bitmap at left -3 and 10 wide reaches 7 to the
        // right, yet counts as 13.
        span = std::max({span, std::abs(std::int64_t{slot->bitmap_left}) + slot->bitmap.width,
                         std::abs(std::int64_t{slot->bitmap_top}) + slot->bitmap.rows});
    }
    return span;
}

// A box around the pen's starting point on the baseline. `bottom` is positive downwards, so the
// height is top + bottom while the width is right - left.
struct Extent {
    std::int32_t left = 0;
    std::int32_t right = 0;   // one past the last column
    std::int32_t top = 0;     // rows above the baseline
    std::int32_t bottom = 0;  // rows below it
};

// Grows the box to hold the layer and does not shrink it. A layer with top 12 and 15 rows reaches
// 15 - 12 = 3 rows below the baseline. Empty layers are left out, as their position has no
// meaning.
void widen(Extent& e, const Coverage& c) {
    if (c.empty()) return;
    e.left = std::min(e.left, c.left);
    e.right = std::max(e.right, c.left + c.width);
    e.top = std::max(e.top, c.top);
    e.bottom = std::max(e.bottom, c.rows - c.top);
}

std::string quotedList(const std::u32string& symbols) {
    std::string list;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0) list += ", ";
        list += symbolName(symbols[i]);
    }
    return list;
}

// The first colour, of a few that stand out and then of all, that is not in `used`.
std::optional<SplitColor> freeColor(const std::vector<bool>& used) {
    // `used` is indexed by the packed colour, so it needs all 2^24 entries. Nothing is returned
    // when every one of them is set.
    static constexpr std::array<SplitColor, 6> kFavourites{
        makeSplitColor(255, 0, 255), makeSplitColor(0, 255, 0), makeSplitColor(0, 255, 255),
        makeSplitColor(255, 0, 0),   makeSplitColor(0, 0, 255), makeSplitColor(255, 255, 0)};
    for (const SplitColor c : kFavourites)
        if (!used[c]) return c;
    for (SplitColor c = 0; c < (1u << 24); ++c)
        if (!used[c]) return c;
    return std::nullopt;
}

Rgb rgbOf(SplitColor c) {
    return Rgb{redOf(c), greenOf(c), blueOf(c)};
}

// A linear blend, rounded by adding half of `levels`, which must be above 0. Level 0 gives `from`
// and the last level exactly `to`; from 0 to 255, level 1 of 4 gives (255 + 2) / 4 = 64.
Rgb mix(SplitColor from, SplitColor to, int level, int levels) {
    const auto channel = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>((a * (levels - level) + b * level + levels / 2) / levels);
    };
    return Rgb{channel(redOf(from), redOf(to)), channel(greenOf(from), greenOf(to)),
               channel(blueOf(from), blueOf(to))};
}

}  // namespace

// Builds a table of codes and messages by including FreeType's error list once more with its
// macros redefined to emit entries. The include guard has to be undefined first, or the list would
// come out empty.
std::string freeTypeReason(int error) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
    static const struct {
        int code;
        const char* message;
    } kReasons[] =
#include FT_ERRORS_H
        for (const auto& r : kReasons) {
        // The closing entry has code 0 and no message, so the message is tested before it is used.
        if (r.message && r.code == error) return r.message;
    }
    return "FreeType error " + std::to_string(error);
}

// Names a symbol for messages: "A" becomes U+0041 'A'. Control characters, the space, surrogates
// and values beyond U+10FFFF get the number alone, since they show nothing or have no valid UTF-8
// form.
std::string symbolName(char32_t symbol) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(symbol));
    std::string name = code;
    if (symbol > 0x20 && symbol != 0x7F && !(symbol >= 0x80 && symbol < 0xA0) &&
        symbol <= 0x10FFFF && !(symbol >= 0xD800 && symbol < 0xE000)) {
        name += " '";
        appendUtf8(name, symbol);
        name += "'";
    }
    return name;
}

FontFace::FontFace(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the state needs its full type, which exists in this source file.
FontFace::~FontFace() = default;

std::string FontFace::familyName() const {
    // FreeType leaves the name null for a face that has none, and a string must not be built from
    // null.
    const char* name = state_->face->family_name;
    return name ? name : "";
}

std::int64_t FontFace::faceCount() const {
    return state_->face->num_faces;
}

bool FontFace::scalable() const {
    return FT_IS_SCALABLE(state_->face);
}

// Keeps the order of FreeType's own list, one entry for each strike, because rasterize passes a
// position in this result to FT_Select_Size. Sorting it or dropping duplicates would select the
// wrong strike.
std::vector<std::int32_t> FontFace::strikeSizes() const {
    std::vector<std::int32_t> sizes;
    const FT_Face f = state_->face;
    for (FT_Int i = 0; i < f->num_fixed_sizes; ++i)
        sizes.push_back(static_cast<std::int32_t>((f->available_sizes[i].y_ppem + 32) >> 6));
    return sizes;
}

FaceOpening openFace(std::vector<std::uint8_t> bytes, std::int64_t faceIndex) {
    FaceOpening result;
    // FreeType gives meaning to a negative index and to the bits above the low 16 (named
    // instances), so just the plain face numbers are let through.
    if (faceIndex < 0 || faceIndex > 0xFFFF) {
        result.error = "there is no face " + std::to_string(faceIndex);
        return result;
    }
    if (bytes.empty()) {
        result.error = "an empty file, not a font";
        return result;
    }
    auto state = std::make_unique<FontFace::State>();
    // FreeType does not copy a memory font, so the bytes move to their final owner before the face
    // is opened and must not be changed or reallocated afterwards. From here on an early return
    // releases what was made through the state's destructor.
    state->bytes = std::move(bytes);
    if (FT_Error e = FT_Init_FreeType(&state->library)) {
        result.error = freeTypeReason(e);
        return result;
    }
    FT_Error e = FT_New_Memory_Face(state->library, state->bytes.data(),
                                    static_cast<FT_Long>(state->bytes.size()),
                                    static_cast<FT_Long>(faceIndex), &state->face);
    if (e) {
        // Clears the pointer so that the destructor does not release a face that was not opened.
        state->face = nullptr;
        result.error = freeTypeReason(e);
        return result;
    }
    // A face without a Unicode map, as some symbol fonts are, falls back to its first map; symbols
    // are then looked up by that map's codes.
    if (FT_Select_Charmap(state->face, FT_ENCODING_UNICODE) && state->face->num_charmaps > 0)
        FT_Set_Charmap(state->face, state->face->charmaps[0]);
    if ((e = FT_Stroker_New(state->library, &state->stroker))) {
        state->stroker = nullptr;
        result.error = freeTypeReason(e);
        return result;
    }
    result.face = std::unique_ptr<FontFace>(new FontFace(std::move(state)));
    return result;
}

// Adds the file's name to whatever goes wrong, in reading as in opening. On success the face is
// set and the error is left alone.
FaceOpening openFaceFile(const std::string& path, std::int64_t faceIndex) {
    FileBytes file = readBounded(path, kMaxFaceFileBytes);
    if (!file) {
        FaceOpening failed;
        const std::string why = file.error == ENOENT || file.error == ENOTDIR ? "no such file"
                                : file.error == EISDIR || file.error == ENODEV
                                    ? "not a regular file"
                                : file.error == EFBIG ? "larger than any font (at most 256 MiB)"
                                                      : file.message;
        failed.error = shownName(path) + ": " + why;
        return failed;
    }
    FaceOpening opened = openFace(std::move(file.bytes), faceIndex);
    if (!opened.face) opened.error = shownName(path) + ": " + opened.error;
    return opened;
}

// The values are positional and must follow the order of FontProperties' members. A colour strip
// reports 255 colours, because rasterize neither checks nor uses `colors` in that mode.
FontProperties stripFontProperties(const RasterStrip& strip, const RasterOptions& options) {
    return {strip.sizeWidth(),
            strip.strip.height(),
            strip.spacingX(),
            0,
            options.mode != RasterMode::color ? options.colors : 255,
            0,
            0};
}

// Reorders blue, green, red, alpha into red, green, blue, alpha. It steps 4 bytes a pixel, so the
// image must be a 32-bit one; the separator columns are copied along with the glyphs.
RgbaPixels colorStripPixels(const RasterImage& image) {
    RgbaPixels out;
    out.width = image.width();
    out.height = image.height();
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (std::int32_t y = 0; y < image.height(); ++y) {
        const std::uint8_t* in = image.row(y);
        std::uint8_t* px = out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
        for (std::int32_t x = 0; x < image.width(); ++x, in += 4, px += 4) {
            px[0] = in[2];
            px[1] = in[1];
            px[2] = in[0];
            px[3] = in[3];
        }
    }
    return out;
}

RasterResult FontFace::rasterize(std::u32string_view symbols, const RasterOptions& o) {
    RasterResult result;
    // Moves the result out, so a call to it has to be the returned expression and `result` must
    // not be used afterwards.
    const auto fail = [&result](std::string error) {
        result.error = std::move(error);
        return std::move(result);
    };
    // The limits are tested before FreeType is touched; the sums of pixel sizes, outlines and
    // shadow offsets further down rely on them staying small.
    if (o.pixelSize < 1 || o.pixelSize > kMaxRasterPixelSize)
        return fail("the pixel size must be 1 to " + std::to_string(kMaxRasterPixelSize));
    if (o.outline < 0 || o.outline > kMaxRasterOutline)
        return fail("the outline must be 0 to " + std::to_string(kMaxRasterOutline) + " pixels");
    if (o.shadow &&
        (std::abs(o.shadowX) > kMaxRasterShadow || std::abs(o.shadowY) > kMaxRasterShadow))
        return fail("the shadow may lie at most " + std::to_string(kMaxRasterShadow) +
                    " pixels away");
    if (o.mode != RasterMode::color && (o.colors < 1 || o.colors > 255))
        return fail("Colors must be 1 to 255 for a palette strip");
    if (symbols.empty()) return fail("there are no symbols to draw");

    State& s = *state_;
    const FT_Face face = s.face;
    if (FT_IS_SCALABLE(face)) {
        if (FT_Error e = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.pixelSize)))
            return fail("cannot be drawn at " + std::to_string(o.pixelSize) +
                        " pixels: " + freeTypeReason(e));
    } else {
        // Strikes are not scaled: the size has to match one exactly, and the message lists those
        // the face offers.
        const std::vector<std::int32_t> sizes = strikeSizes();
        const auto at = std::find(sizes.begin(), sizes.end(), o.pixelSize);
        if (at == sizes.end()) {
            std::string list;
            for (const std::int32_t size : sizes)
                list += (list.empty() ? "" : ", ") + std::to_string(size);
            return fail("a bitmap face drawn only at " + (list.empty() ? "no size" : list) +
                        " pixels, not at " + std::to_string(o.pixelSize));
        }
        if (FT_Error e = FT_Select_Size(face, static_cast<FT_Int>(at - sizes.begin())))
            return fail("cannot be drawn at " + std::to_string(o.pixelSize) +
                        " pixels: " + freeTypeReason(e));
    }
    if (o.outline > 0) {
        // The radius is in 64ths of a pixel, so an outline of 2 becomes 128. The stroker is shared
        // state and keeps this setting until the next call.
        FT_Stroker_Set(s.stroker, static_cast<FT_Fixed>(o.outline) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    // Loading has to aim at the same kind of rendering as renderModeFor picks, so that the hinting
    // suits the pixels drawn.
    const FT_Int32 loadFlags =
        o.mode == RasterMode::mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;

    std::vector<GlyphLayers> cells;
    RasterStrip out;
    // Room each cell gets beyond the advance: the outline on both sides, the shadow on the side it
    // falls to. Outline 2 with shadowX 3 gives 2 on the left and 5 on the right.
    const std::int32_t extraLeft = o.outline + (o.shadow ? std::max(0, -o.shadowX) : 0);
    const std::int32_t extraRight = o.outline + (o.shadow ? std::max(0, o.shadowX) : 0);
    std::uint64_t reach = 0;
    // No sound face draws a glyph many times its size; a damaged one could ask for pictures of
    // gigabytes and take minutes to draw them.
    const std::int64_t maxSpan = std::int64_t{16} * o.pixelSize;
    std::u32string missing;
    std::u32string repeated;
    std::set<char32_t> seen;
    for (const char32_t symbol : symbols) {
        // The engine draws a symbol's last map line only, so a repeat would be a dead cell.
        if (!seen.insert(symbol).second) {
            if (repeated.find(symbol) == std::u32string::npos) repeated.push_back(symbol);
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, symbol);
        // Index 0 is the face's "no such glyph" entry. Missing symbols are gathered rather than
        // failing at once, so that the message can name all of them.
        if (index == 0) {
            missing.push_back(symbol);
            continue;
        }
        GlyphLayers layers;
        layers.symbol = symbol;
        FT_Error e = FT_Load_Glyph(face, index, loadFlags);
        if (!e) {
            // Measured before drawLayers, since rendering is what would allocate the oversized
            // bitmap.
            if (const std::int64_t span = glyphSpan(face->glyph); span > maxSpan)
                return fail("the glyph of " + symbolName(symbol) + " spans " +
                            std::to_string(span) + " pixels at " + std::to_string(o.pixelSize) +
                            ", more than 16 times the size; the face is damaged");
            e = drawLayers(s, o, layers);
        }
        if (e)
            return fail("the glyph of " + symbolName(symbol) +
                        " cannot be drawn: " + freeTypeReason(e));
        // Glyphs are held until the strip is made, so a strip too wide is refused as it grows.
        Extent span{-extraLeft, layers.advance + extraRight, 0, 0};
        widen(span, layers.shadow);
        widen(span, layers.outline);
        widen(span, layers.glyph);
        // Counts the cell, at least one column wide, plus its separator, as the measuring pass
        // below does again.
        reach += static_cast<std::uint64_t>(std::max(1, span.right - span.left)) + 1;
        if (reach > static_cast<std::uint64_t>(RasterImage::kMaxSide))
            return fail("the strip would be " + std::string(RasterImage::kTooWide));
        cells.push_back(std::move(layers));
    }
    if (!missing.empty() && !o.skipMissing)
        return fail("the face has no glyph for " + quotedList(missing));
    out.skipped = missing;
    if (!repeated.empty())
        out.notes.push_back("repeated in the symbols, drawn once: " + quotedList(repeated));
    if (cells.empty()) return fail("the face has a glyph for none of the symbols");

    // The space's advance is the engine's Size width, whether or not the space is drawn.
    if (const FT_UInt space = FT_Get_Char_Index(face, U' ');
        space != 0 && !FT_Load_Glyph(face, space, loadFlags)) {
        // This load overwrites the glyph slot, which is harmless by now because the cells hold
        // copies of their pixels.
        out.spaceAdvance = static_cast<std::int32_t>((face->glyph->advance.x + 32) >> 6);
    } else {
        out.spaceAdvance = std::max(1, o.pixelSize / 4);
        out.notes.push_back("the face has no space; a space moves on by " +
                            std::to_string(out.spaceAdvance) + " pixels");
    }

    // Rounds up to whole pixels: an ascender of 1000 64ths gives 1063 >> 6 = 16. FreeType's
    // descender is negative below the baseline, hence the sign change.
    const std::int32_t ascent = static_cast<std::int32_t>((face->size->metrics.ascender + 63) >> 6);
    const std::int32_t descent =
        static_cast<std::int32_t>((-face->size->metrics.descender + 63) >> 6);
    std::int32_t top = std::max(0, ascent);
    std::int32_t bottom = std::max(0, descent);
    // A face that states neither ascent nor descent still gets a strip as high as the requested
    // size.
    if (top + bottom == 0) top = o.pixelSize;
    const std::int32_t faceTop = top;
    const std::int32_t faceBottom = bottom;
    out.extraLeft = extraLeft;
    out.extraRight = extraRight;
    std::uint64_t width = 0;
    std::u32string widened;
    // `top` and `bottom` carry over from cell to cell and end up as the extremes of the whole
    // strip, while left and right start afresh for each one. Drawing has to wait for this loop to
    // finish, as the baseline may still move.
    for (GlyphLayers& cell : cells) {
        const std::int32_t right = cell.advance + out.extraRight;
        Extent e{-out.extraLeft, right, top, bottom};
        widen(e, cell.shadow);
        widen(e, cell.outline);
        widen(e, cell.glyph);
        top = e.top;
        bottom = e.bottom;
        cell.cellLeft = e.left;
        cell.cellWidth = std::max<std::int32_t>(1, e.right - e.left);
        // With advance 10 and no extras, a glyph from -1 to 12 gets a cell 13 wide and is noted. A
        // cell that would have no width is noted too and gets one column, since two separators
        // side by side would hide it from the scan.
        if (e.left < -out.extraLeft || e.right > right || e.right - e.left < 1) {
            widened.push_back(cell.symbol);
        }
        width += static_cast<std::uint64_t>(cell.cellWidth) + 1;
        // Same order as the cells, so the g-th glyph cut from the strip belongs to the g-th symbol
        // here.
        out.symbols.push_back(cell.symbol);
    }
    if (!widened.empty()) {
        out.notes.push_back("the glyphs of " + quotedList(widened) +
                            " reach past their advance; their cells are widened, so the engine "
                            "moves on by more than the face does");
    }
    if (top != faceTop || bottom != faceBottom) {
        out.notes.push_back("the glyphs reach beyond the face's ascent and descent (" +
                            std::to_string(faceTop) + " + " + std::to_string(faceBottom) +
                            "); the strip is " + std::to_string(top + bottom) + " high");
    }
    const std::int64_t height = top + bottom;
    const PixelFormat format =
        o.mode == RasterMode::color ? PixelFormat::rgba32 : PixelFormat::indexed8;
    // Has to precede the creation of the image, where width and height are narrowed to 32 bits.
    // The width is capped at 2^40 so that it converts to a signed value unharmed.
    if (const std::string_view limit = RasterImage::limitBroken(
            static_cast<std::int64_t>(std::min<std::uint64_t>(width, 1ull << 40)), height, format);
        !limit.empty())
        return fail("the strip would be " + std::string(limit));
    std::optional<RasterImage> image = RasterImage::create(
        static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), format);
    if (!image) return fail("there is not enough memory for the strip");
    out.baseline = top;

    // Each cell's layers, drawn into the strip by `put(x, y, shadow, outline, glyph)` with the
    // coverage of each at that pixel.
    const auto drawCells = [&](auto&& put) {
        std::int32_t x0 = 0;
        for (const GlyphLayers& cell : cells) {
            // The pen's column in the strip. A cell starting at column 20 with cellLeft -2 has its
            // pen at 22, which leaves room for what reaches left of it.
            const std::int32_t penX = x0 - cell.cellLeft;
            for (std::int32_t y = 0; y < static_cast<std::int32_t>(height); ++y) {
                const std::int32_t above = top - y;  // FreeType's row "top" of this strip row
                // Turns a strip position into one inside the layer and gives 0 outside it, so
                // layers of different sizes can be read at the same pixel. With the baseline at
                // 20, strip row 8 is 12 above it, the first row of a layer whose top is 12.
                const auto sample = [&](const Coverage& c, std::int32_t x) -> std::uint8_t {
                    const std::int32_t cx = x - penX - c.left;
                    const std::int32_t cy = c.top - above;
                    if (c.empty() || cx < 0 || cy < 0 || cx >= c.width || cy >= c.rows) return 0;
                    return c.at(cx, cy);
                };
                for (std::int32_t x = x0; x < x0 + cell.cellWidth; ++x)
                    put(x, y, sample(cell.shadow, x), sample(cell.outline, x),
                        sample(cell.glyph, x));
            }
            x0 += cell.cellWidth + 1;
        }
    };
    const auto splitColumns = [&](auto&& put) {
        // Starting at -1 puts x on the column just after each cell: a first cell 10 wide fills 0
        // to 9 and is split at 10. The last cell gets a separator as well, which is the strip's
        // last column.
        std::int32_t x = -1;
        for (const GlyphLayers& cell : cells) {
            x += cell.cellWidth + 1;
            for (std::int32_t y = 0; y < static_cast<std::int32_t>(height); ++y) put(x, y);
        }
    };

    std::vector<bool> used(1u << 24, false);
    if (o.mode == RasterMode::color) {
        const auto over = [](std::array<int, 4>& dst, SplitColor c, int a) {
            // Besides saving work this keeps `alpha` above 0 for the division in `blend`.
            if (a == 0) return;
            // Straight alpha: the new layer over what lies below it.
            const int below = dst[3] * (255 - a) / 255;
            const int alpha = a + below;
            const auto blend = [&](int top, int under) {
                return (top * a + under * below + alpha / 2) / alpha;
            };
            dst = {blend(redOf(c), dst[0]), blend(greenOf(c), dst[1]), blend(blueOf(c), dst[2]),
                   alpha};
        };
        drawCells([&](std::int32_t x, std::int32_t y, int shadow, int outline, int glyph) {
            // Starts fully transparent and stacks the layers from the bottom up; changing the
            // order would hide the glyph under its outline or shadow.
            std::array<int, 4> p{0, 0, 0, 0};
            over(p, o.shadowColor, shadow);
            over(p, o.outlineColor, outline);
            over(p, o.color, glyph);
            std::uint8_t* px = image->row(y) + 4 * static_cast<std::size_t>(x);
            px[0] = static_cast<std::uint8_t>(p[2]);
            px[1] = static_cast<std::uint8_t>(p[1]);
            px[2] = static_cast<std::uint8_t>(p[0]);
            px[3] = static_cast<std::uint8_t>(p[3]);
            // Colours are recorded without their alpha, because the scan compares red, green and
            // blue alone. Uncovered pixels count as black, so black is not chosen where there are
            // any.
            used[makeSplitColor(px[2], px[1], px[0])] = true;
        });
        const std::optional<SplitColor> split = freeColor(used);
        if (!split) return fail("every colour is used by the glyphs; none is left to split them");
        out.splitColor = *split;
        splitColumns([&](std::int32_t x, std::int32_t y) {
            std::uint8_t* px = image->row(y) + 4 * static_cast<std::size_t>(x);
            px[0] = blueOf(*split);
            px[1] = greenOf(*split);
            px[2] = redOf(*split);
            px[3] = 255;
        });
    } else {
        std::vector<Rgb>& palette = image->palette();
        palette.assign(256, Rgb{});
        const int extras = (o.outline > 0 ? 1 : 0) + (o.shadow ? 1 : 0);
        // Gray: the ramp and the outline and shadow entries fill one bank at the top of the
        // palette; the split colour takes an entry no bank recolours, or, when one bank spans the
        // palette, the one entry left below the ramp. Mono: the same with a ramp of one level.
        const int bank = paletteBankSize(o.colors);
        const int banks = paletteBankCount(o.colors);
        // The banks are packed against the top of the palette, so this is both the number of
        // entries between entry 0 and the lowest bank and the index of the highest of them. A bank
        // of 32 repeated 7 times would fill 32 to 255 and leave 31 for the split colour.
        const int freeBelow = 255 - bank * banks;
        const int levels =
            o.mode == RasterMode::gray ? std::max(1, (freeBelow > 0 ? bank : 254) - extras) : 1;
        // Counting down from the top, the ramp comes first, then outline, then shadow. With one
        // bank of 255 and both extras, levels is 252, the ramp starts at 4, the outline is 3, the
        // shadow 2 and the split colour 1. Entry 0 stays the background.
        const int rampStart = 256 - levels;
        const int outlineIndex = rampStart - 1;
        const int shadowIndex = rampStart - (o.outline > 0 ? 2 : 1);
        const int splitIndex = freeBelow > 0 ? freeBelow : rampStart - extras - 1;
        // Partly covered edge pixels fade towards the outline colour, as a palette pixel holds one
        // index and cannot blend with the layer below; without an outline they fade towards black.
        const SplitColor rampBase = o.outline > 0 ? o.outlineColor : makeSplitColor(0, 0, 0);
        for (int level = 1; level <= levels; ++level)
            palette[static_cast<std::size_t>(rampStart + level - 1)] =
                mix(rampBase, o.color, level, levels);
        if (o.outline > 0) palette[static_cast<std::size_t>(outlineIndex)] = rgbOf(o.outlineColor);
        if (o.shadow) palette[static_cast<std::size_t>(shadowIndex)] = rgbOf(o.shadowColor);
        // Every bank starts as a copy of the first, for the modder to recolour.
        for (int b = 1; b < banks; ++b)
            std::copy(palette.begin() + (256 - bank), palette.end(),
                      palette.begin() + (256 - bank * (b + 1)));
        // Marks the background and every bank entry, copies included. The scan compares colours
        // through the palette, so an entry equal to the split colour would read as a separator.
        // Entries from 1 to splitIndex are left out because no cell pixel uses them. This must run
        // after the banks are copied.
        for (int i = 0; i < 256; ++i) {
            const Rgb& c = palette[static_cast<std::size_t>(i)];
            if (i == 0 || i > splitIndex) used[makeSplitColor(c.red, c.green, c.blue)] = true;
        }
        const std::optional<SplitColor> split = freeColor(used);
        if (!split) return fail("every colour is used by the glyphs; none is left to split them");
        out.splitColor = *split;
        palette[static_cast<std::size_t>(splitIndex)] = rgbOf(*split);
        const bool gray = o.mode == RasterMode::gray;
        drawCells([&](std::int32_t x, std::int32_t y, int shadow, int outline, int glyph) {
            std::uint8_t index = 0;
            // In gray mode any glyph coverage wins over outline and shadow, even a faint one. With
            // 30 levels, coverage 128 gives (3840 + 127) / 255 = level 15 and 255 gives level 30,
            // at index 255; the lower bound keeps coverage 1 from becoming level 0, which lies
            // below the ramp.
            if (gray && glyph > 0) {
                const int level = std::max(1, (glyph * levels + 127) / 255);
                index = static_cast<std::uint8_t>(rampStart + level - 1);
            } else if (!gray && glyph >= 128) {
                // The mono ramp has a single level, whose index is 255. The threshold matters for
                // glyphs that arrive with gray coverage in spite of the mode, such as embedded
                // bitmaps.
                index = 255;
            } else if (outline >= 128) {
                // Outline and shadow have one entry each, so they are either there or not, decided
                // at half coverage; what no test takes stays at the background index 0.
                index = static_cast<std::uint8_t>(outlineIndex);
            } else if (shadow >= 128) {
                index = static_cast<std::uint8_t>(shadowIndex);
            }
            image->row(y)[x] = index;
        });
        splitColumns([&](std::int32_t x, std::int32_t y) {
            image->row(y)[x] = static_cast<std::uint8_t>(splitIndex);
        });
    }
    // The image is moved out last, since the drawing lambdas and the palette reference above work
    // on it in place.
    out.strip = std::move(*image);
    result.strip = std::move(out);
    return result;
}

}  // namespace tessivane
