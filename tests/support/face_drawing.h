// The faces Debian ships for the rasterizer's tests, and glyphs drawn by FreeType itself, straight
// from its own calls, to hold the strips and fonts we make against.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivane::test {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kPixelFont = "/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz";
inline constexpr std::int32_t kPixelFontSize = 13;

// Why a test cannot run, when a face it needs is not installed.
inline std::optional<std::string> missingFace(const std::string& path, const char* package) {
    if (std::filesystem::exists(path)) return std::nullopt;
    return path + " is missing; install the Debian package " + package +
           " (scripts/install-deps does)";
}

// The printable ASCII symbols, space to tilde.
inline std::u32string printableAscii() {
    std::u32string s;
    for (char32_t c = 0x20; c < 0x7F; ++c) s.push_back(c);
    return s;
}

struct DrawnGlyph {
    int advance = 0;
    int left = 0;  // from the pen
    int top = 0;   // rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;  // 0 or 255 in mono, 0 to 255 otherwise
    std::uint8_t at(int x, int y) const {
        return coverage[static_cast<std::size_t>(y * width + x)];
    }
};

class FreeTypeFace {
  public:
    FreeTypeFace(const std::string& path, int pixelSize) {
        if (FT_Init_FreeType(&library_) || FT_New_Face(library_, path.c_str(), 0, &face_)) return;
        if (FT_IS_SCALABLE(face_)) {
            FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
        } else {
            FT_Select_Size(face_, 0);
        }
        ok_ = true;
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    bool ok() const { return ok_; }
    int ascent() const { return static_cast<int>((face_->size->metrics.ascender + 63) >> 6); }
    int descent() const { return static_cast<int>((-face_->size->metrics.descender + 63) >> 6); }

    DrawnGlyph glyph(char32_t symbol, bool mono) const {
        DrawnGlyph g;
        const FT_UInt index = FT_Get_Char_Index(face_, symbol);
        if (FT_Load_Glyph(face_, index,
                          FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)))
            return g;
        const FT_GlyphSlot slot = face_->glyph;
        if (mono && slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
        const FT_Bitmap& b = slot->bitmap;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(b.width);
        g.rows = static_cast<int>(b.rows);
        for (int y = 0; y < g.rows; ++y) {
            const unsigned char* row = b.buffer + y * b.pitch;
            for (int x = 0; x < g.width; ++x) {
                g.coverage.push_back(b.pixel_mode == FT_PIXEL_MODE_MONO
                                         ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                         : row[x]);
            }
        }
        return g;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

// The columns a glyph's cell spans from the pen: its advance, widened where the glyph reaches
// past it.
inline int cellLeft(const DrawnGlyph& g) {
    return g.width > 0 ? std::min(0, g.left) : 0;
}
inline int cellWidth(const DrawnGlyph& g) {
    const int right = g.width > 0 ? std::max(g.advance, g.left + g.width) : g.advance;
    return std::max(1, right - cellLeft(g));
}

}  // namespace tessivane::test
