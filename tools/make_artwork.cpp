// make_artwork: draws the program's own pictures from code, so no third-party art is carried:
// the About artwork (a 32-bit and a 24-bit BMP of the same 400 x 300 picture), the program icon
// (256 pixels, 16 to 128 for menus and panels, and a scalable SVG) and the guide's correct and
// incorrect example strips.
//   make_artwork <output folder>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_fields.h"
#include "image/label_font.h"

namespace {

struct Color {
    uint8_t r, g, b, a = 255;
};

constexpr Color kMagenta{255, 0, 255};
constexpr Color kBlack{0, 0, 0};

class Canvas {
  public:
    Canvas(int width, int height, Color fill) : width_(width), height_(height) {
        pixels_.assign(static_cast<std::size_t>(width) * height, fill);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    void set(int x, int y, Color c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[index(x, y)] = c;
    }
    Color at(int x, int y) const { return pixels_[index(x, y)]; }
    void fill(int x, int y, int w, int h, Color c) {
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) set(i, j, c);
        }
    }

  private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

// Whether the font pixel at (col, row) of `symbol` is set.
bool inked(char symbol, int row, int col) {
    return (tessivane::labelGlyph(symbol)[row] >> (tessivane::kLabelGlyphWidth - 1 - col)) & 1;
}

// Draws one glyph with `scale`-sized pixels; the colour runs from `top` to `bottom`.
void drawGlyph(Canvas& canvas, int x, int y, char symbol, int scale, Color top, Color bottom,
               const Color* shadow = nullptr) {
    for (int row = 0; row < 7; ++row) {
        const auto mix = [row](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(a + (b - a) * row / 6);
        };
        const Color c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
        for (int col = 0; col < 5; ++col) {
            if (!inked(symbol, row, col)) continue;
            if (shadow) {
                canvas.fill(x + col * scale + scale / 3 + 1, y + row * scale + scale / 3 + 1, scale,
                            scale, *shadow);
            }
        }
        for (int col = 0; col < 5; ++col) {
            if (inked(symbol, row, col)) {
                canvas.fill(x + col * scale, y + row * scale, scale, scale, c);
            }
        }
    }
}

void drawText(Canvas& canvas, int x, int y, std::string_view text, int scale, Color top,
              Color bottom, const Color* shadow = nullptr) {
    for (const char symbol : text) {
        drawGlyph(canvas, x, y, symbol, scale, top, bottom, shadow);
        x += 6 * scale;
    }
}

// A font strip as the program reads it: glyphs on black, one magenta column between each
// glyph and the next (and at the left), unless `touching` lets two neighbours meet.
Canvas glyphStrip(std::string_view symbols, int scale, int touching = -1) {
    const int glyphWidth = 5 * scale;
    const int height = 7 * scale + 2 * scale;
    const int width = static_cast<int>(symbols.size()) * (glyphWidth + 1) + 1;
    Canvas strip(width, height, kBlack);
    int x = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const bool separator = static_cast<int>(i) != touching;
        if (separator) strip.fill(x, 0, 1, height, kMagenta);
        x += 1;
        drawGlyph(strip, x, scale, symbols[i], scale, {255, 230, 90}, {230, 90, 20});
        if (!separator) {
            // Closing the gap joins the glyph to its left neighbour.
            strip.fill(x - 1, scale + 3 * scale, 1, scale, {255, 160, 40});
        }
        x += glyphWidth;
    }
    strip.fill(x, 0, 1, height, kMagenta);
    return strip;
}

void blit(Canvas& target, const Canvas& source, int x, int y) {
    for (int j = 0; j < source.height(); ++j) {
        for (int i = 0; i < source.width(); ++i) target.set(x + i, y + j, source.at(i, j));
    }
}

Canvas aboutArtwork() {
    Canvas art(400, 300, kBlack);
    for (int y = 0; y < 300; ++y) {
        const auto t = static_cast<uint8_t>(y * 40 / 299);
        art.fill(0, y, 400, 1,
                 {static_cast<uint8_t>(18 + t), static_cast<uint8_t>(24 + t),
                  static_cast<uint8_t>(60 + t)});
    }
    // A faint grid, like a glyph editor's.
    for (int x = 0; x < 400; x += 10) art.fill(x, 0, 1, 160, {40, 50, 96});
    for (int y = 0; y < 160; y += 10) art.fill(0, y, 400, 1, {40, 50, 96});

    const Color shadow{8, 10, 30};
    drawText(art, 14, 22, "TESSI", 7, {255, 236, 120}, {240, 120, 30}, &shadow);
    drawText(art, 35, 86, "VANE", 7, {255, 236, 120}, {240, 120, 30}, &shadow);

    // The panel the credit lines are drawn on, light enough for black text.
    art.fill(238, 10, 156, 140, {120, 96, 40});
    art.fill(240, 12, 152, 136, {244, 236, 212});

    // Two strips of glyphs, as a font picture holds them.
    const Canvas letters = glyphStrip("ABCDEFGHIK", 4);
    const Canvas digits = glyphStrip("0123456789", 4);
    art.fill(0, 168, 400, 1, kMagenta);
    blit(art, letters, (400 - letters.width()) / 2, 177);
    blit(art, digits, (400 - digits.width()) / 2, 222);
    art.fill(0, 266, 400, 1, kMagenta);

    // The band the copyright notice is drawn on.
    art.fill(0, 280, 400, 20, {226, 220, 204});
    return art;
}

// Drawn in units of size / 32, so it is exact at every multiple of 32 pixels.
Canvas icon(int size) {
    Canvas picture(size, size, {0, 0, 0, 0});
    const int s = size / 32;
    // A rounded dark tile.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = std::max({0, 3 * s - x, x - (size - 1 - 3 * s)});
            const int dy = std::max({0, 3 * s - y, y - (size - 1 - 3 * s)});
            if (dx * dx + dy * dy <= 9 * s * s) {
                const auto t = static_cast<uint8_t>(y * 50 / size);
                picture.set(x, y,
                            {static_cast<uint8_t>(24 + t), static_cast<uint8_t>(30 + t),
                             static_cast<uint8_t>(70 + t)});
            }
        }
    }
    const Color shadow{8, 10, 30};
    drawGlyph(picture, 5 * s, 3 * s, 'T', 4 * s, {255, 236, 120}, {240, 120, 30}, &shadow);
    // Magenta separator columns, the thing the program looks for.
    picture.fill(3 * s, 26 * s, 26 * s, s, kMagenta);
    for (int i = 0; i <= 4; ++i)
        picture.fill(3 * s + i * 6 * s + i * s / 2, 24 * s, s, 5 * s, kMagenta);
    return picture;
}

// The small sizes, where a unit of size / 32 would be less than a pixel: drawn `factor` times as
// large and each block of factor x factor pixels averaged (weighted by alpha, so the transparent
// corners do not darken the tile's edge).
Canvas iconAveraged(int size, int factor) {
    const Canvas big = icon(size * factor);
    Canvas small(size, size, {0, 0, 0, 0});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j) {
                for (int i = 0; i < factor; ++i) {
                    const Color c = big.at(x * factor + i, y * factor + j);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            if (a == 0) continue;
            const unsigned n = static_cast<unsigned>(factor * factor);
            small.set(
                x, y,
                {static_cast<uint8_t>((r + a / 2) / a), static_cast<uint8_t>((g + a / 2) / a),
                 static_cast<uint8_t>((b + a / 2) / a), static_cast<uint8_t>((a + n / 2) / n)});
        }
    }
    return small;
}

std::string rgb(Color c) {
    return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
           ")";
}

// The icon as a scalable picture, drawn in the same 32 units as icon(): the tile, the shadowed
// "T" and the magenta separators.
std::string iconSvg() {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 32 32\">\n"
        "  <defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"rgb(24,30,70)\"/>"
        "<stop offset=\"1\" stop-color=\"rgb(74,80,120)\"/></linearGradient></defs>\n"
        "  <rect width=\"32\" height=\"32\" rx=\"3\" fill=\"url(#tile)\"/>\n";
    const Color top{255, 236, 120}, bottom{240, 120, 30}, shadow{8, 10, 30};
    const auto cell = [&svg](double x, double y, double w, double h, Color c) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n", x, y,
                      w, h, rgb(c).c_str());
        svg += line;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < 7; ++row) {
            const auto mix = [row](uint8_t a, uint8_t b) {
                return static_cast<uint8_t>(a + (b - a) * row / 6);
            };
            const Color c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
            for (int col = 0; col < 5; ++col) {
                if (!inked('T', row, col)) continue;
                if (pass == 0)
                    cell(5 + col * 4 + 1.5, 3 + row * 4 + 1.5, 4, 4, shadow);
                else
                    cell(5 + col * 4, 3 + row * 4, 4, 4, c);
            }
        }
    }
    cell(3, 26, 26, 1, kMagenta);
    for (int i = 0; i <= 4; ++i) cell(3 + i * 6 + i * 0.5, 24, 1, 5, kMagenta);
    return svg + "</svg>\n";
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    return writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A bottom-up BMP with a 54-byte header. The 24-bit form ends in two padding bytes, as the
// picture files of Windows paint programs do, which makes it 360,056 bytes at 400 x 300.
std::vector<uint8_t> bmp(const Canvas& canvas, int bits) {
    const int bytesPerPixel = bits / 8;
    const uint32_t stride = (static_cast<uint32_t>(canvas.width() * bytesPerPixel) + 3) & ~3u;
    const uint32_t trailer = bits == 24 ? 2 : 0;
    const uint32_t imageSize = stride * canvas.height() + trailer;
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    tessivane::appendLe32(out, 54 + imageSize);
    tessivane::appendLe32(out, 0);
    tessivane::appendLe32(out, 54);
    tessivane::appendLe32(out, 40);
    tessivane::appendLe32(out, static_cast<uint32_t>(canvas.width()));
    tessivane::appendLe32(out, static_cast<uint32_t>(canvas.height()));
    tessivane::appendLe16(out, 1);
    tessivane::appendLe16(out, static_cast<uint16_t>(bits));
    tessivane::appendLe32(out, 0);
    tessivane::appendLe32(out, imageSize);
    tessivane::appendLe32(out, 3780);
    tessivane::appendLe32(out, 3780);
    tessivane::appendLe32(out, 0);
    tessivane::appendLe32(out, 0);
    for (int y = canvas.height() - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < canvas.width(); ++x) {
            const Color c = canvas.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            if (bytesPerPixel == 4) out.push_back(0);
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    for (uint32_t i = 0; i < trailer; ++i) out.push_back(0);
    return out;
}

bool writePng(const std::filesystem::path& path, const Canvas& canvas) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()),
                 static_cast<png_uint_32>(canvas.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<std::size_t>(canvas.width()) * 4);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const Color c = canvas.at(x, y);
            row[4 * x] = c.r;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.b;
            row[4 * x + 3] = c.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

Canvas enlarged(const Canvas& source, int factor) {
    Canvas out(source.width() * factor, source.height() * factor, kBlack);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) out.set(x, y, source.at(x / factor, y / factor));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const Canvas art = aboutArtwork();
    // Four pixels to one keeps the separator columns visible in the guide.
    const bool ok =
        writeFile(dir / "about32.bmp", bmp(art, 32)) &&
        writeFile(dir / "about24.bmp", bmp(art, 24)) && writePng(dir / "about.png", art) &&
        writePng(dir / "tessivane.png", icon(256)) &&
        writePng(dir / "tessivane-16.png", iconAveraged(16, 4)) &&
        writePng(dir / "tessivane-24.png", iconAveraged(24, 4)) &&
        writePng(dir / "tessivane-32.png", icon(32)) &&
        writePng(dir / "tessivane-48.png", iconAveraged(48, 2)) &&
        writePng(dir / "tessivane-64.png", icon(64)) &&
        writePng(dir / "tessivane-128.png", icon(128)) &&
        writeText(dir / "tessivane.svg", iconSvg()) &&
        writePng(dir / "example-correct.png", enlarged(glyphStrip("ABC123", 2), 3)) &&
        writePng(dir / "example-incorrect.png", enlarged(glyphStrip("ABC123", 2, 2), 3));
    if (!ok) {
        std::fprintf(stderr, "make_artwork: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
