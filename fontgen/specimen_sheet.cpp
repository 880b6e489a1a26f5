/*
 * Turns fonts into lists of cells and lists of cells into one RGBA image. fntSheetCells and
 * v2SheetCells do the first step, each taking a map from the matching findings function so that a
 * cell carries the numbers of its findings. drawSpecimenSheet knows nothing of font formats: it
 * measures all the cells, refuses a sheet that is too large before any pixel is allocated, then
 * draws one grid for each bank. A bank is an index into SheetCell::banks, so the cell builders
 * must add banks in the same order for every cell.
 */
#include "fontgen/specimen_sheet.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/utf8.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "image/label_font.h"

namespace tessivane {
namespace {

constexpr int kPad = 3;      // around each cell's contents
constexpr int kLineGap = 2;  // between label lines
constexpr int kChecker = 4;  // checkerboard square, in sheet pixels
constexpr std::uint8_t kBackground[] = {32, 32, 40};
constexpr std::uint8_t kCheckerDark[] = {88, 88, 96};
constexpr std::uint8_t kCheckerLight[] = {136, 136, 144};
constexpr std::uint8_t kLabel[] = {224, 224, 224};
constexpr std::uint8_t kRed[] = {255, 64, 64};

// The sheet's pixels, opaque from the start: the constructor fills in the background, and both set
// and blend write alpha 255. These two also drop points outside the image, so the shapes built on
// them need no clipping of their own.
class Canvas {
  public:
    Canvas(int width, int height) {
        image_.width = width;
        image_.height = height;
        image_.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        fill(0, 0, width, height, kBackground);
    }
    void set(int x, int y, const std::uint8_t* rgb) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        std::uint8_t* p = &image_.rgba[(static_cast<std::size_t>(y) * image_.width + x) * 4];
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        p[3] = 255;
    }
    // Straight alpha over what is there, as a glyph's own half-transparent pixels would show.
    void blend(int x, int y, const std::uint8_t* rgba) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || rgba[3] == 0) return;
        std::uint8_t* p = &image_.rgba[(static_cast<std::size_t>(y) * image_.width + x) * 4];
        // Adding 127 before the division rounds to the nearest value. For example, 224 at alpha
        // 128 over 88 gives (28672 + 11176 + 127) / 255 = 156.
        for (int i = 0; i < 3; ++i)
            p[i] =
                static_cast<std::uint8_t>((rgba[i] * rgba[3] + p[i] * (255 - rgba[3]) + 127) / 255);
        p[3] = 255;
    }
    void fill(int x, int y, int w, int h, const std::uint8_t* rgb) {
        for (int j = y; j < y + h; ++j) {
            for (int i = x; i < x + w; ++i) set(i, j, rgb);
        }
    }
    // The four bands lie inside the rectangle, so a thicker frame grows inwards and never into the
    // next cell.
    void frame(int x, int y, int w, int h, int thickness, const std::uint8_t* rgb) {
        fill(x, y, w, thickness, rgb);
        fill(x, y + h - thickness, w, thickness, rgb);
        fill(x, y, thickness, h, rgb);
        fill(x + w - thickness, y, thickness, h, rgb);
    }
    void label(const std::string& text, int x, int y, int scale, const std::uint8_t* rgb) {
        drawLabel(text, x, y, scale, [&](int px, int py) { set(px, py, rgb); });
    }
    // Must be the last call on a canvas, since the pixels are moved out rather than copied.
    RgbaPixels take() { return std::move(image_); }

  private:
    RgbaPixels image_;
};

// {3, 7} becomes "#3,7"; an empty list gives an empty string.
std::string findingsLabel(const std::vector<int>& findings) {
    std::string out;
    for (const int f : findings) out += (out.empty() ? "#" : ",") + std::to_string(f);
    return out;
}

// The finding numbers (from 1) under each key that `keysOf` names for a finding, each once.
template <typename Key, typename KeysOf>
std::map<Key, std::vector<int>> findingNumbersBy(std::span<const FntFinding> findings,
                                                 KeysOf keysOf) {
    // Numbers are handed out in rising order, so if this finding already named the key, its number
    // can only be the last in the list. Checking back() is therefore enough: a second finding that
    // names one key twice adds a single 2.
    std::map<Key, std::vector<int>> byKey;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        keysOf(findings[i], [&](Key key) {
            std::vector<int>& numbers = byKey[key];
            if (numbers.empty() || numbers.back() != number) numbers.push_back(number);
        });
    }
    return byKey;
}

}  // namespace

std::string sheetSymbolLabel(char32_t codePoint) {
    // Space is left out of the printable range, as its label would look blank; it becomes
    // "U+0020".
    if (codePoint > 0x20 && codePoint < 0x7F) return std::string(1, static_cast<char>(codePoint));
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

SheetImage drawSpecimenSheet(std::span<const SheetCell> cells, const SheetOptions& options) {
    SheetImage out;
    if (options.scale < 1 || options.scale > kMaxSheetScale) {
        out.error = "the scale must be 1 to " + std::to_string(kMaxSheetScale);
        return out;
    }
    if (cells.empty()) {
        out.error = "the font has no glyph to show";
        return out;
    }
    const int scale = options.scale;
    // Labels grow with the glyphs, but more slowly, so a large sheet is not all text.
    const int labelScale = std::max(1, scale / 2);
    const int lineHeight = kLabelGlyphHeight * labelScale + kLineGap;
    std::size_t banks = 0;
    std::int64_t glyphWidth = 0, glyphHeight = 0, labelsWidth = 0;
    bool anyFindings = false;
    // A first pass over every cell finds the largest glyph and the widest label. All cells then
    // share one size, which lets a position be worked out from the index alone. One cell with
    // findings is enough to reserve the third label line in all of them.
    for (const SheetCell& cell : cells) {
        banks = std::max(banks, cell.banks.size());
        for (const RgbaPixels& g : cell.banks) {
            glyphWidth = std::max<std::int64_t>(glyphWidth, g.width);
            glyphHeight = std::max<std::int64_t>(glyphHeight, g.height);
        }
        labelsWidth = std::max<std::int64_t>(
            {labelsWidth, labelWidth(cell.symbol, labelScale), labelWidth(cell.code, labelScale),
             labelWidth(findingsLabel(cell.findings), labelScale)});
        anyFindings |= !cell.findings.empty();
    }
    // A font with fewer glyphs than columns gets a narrower sheet, and zero or a negative number
    // counts as one column.
    const int columns = std::clamp<int>(options.columns, 1, static_cast<int>(cells.size()));
    // Rounds up so that a part-filled row counts: 17 cells in 16 columns give (17 + 15) / 16 = 2
    // rows.
    const std::int64_t rows = (static_cast<std::int64_t>(cells.size()) + columns - 1) / columns;
    // The wider of glyph and labels decides. A 9-pixel glyph at scale 2 with 30-pixel labels gives
    // max(18, 30) + 6 = 36.
    const std::int64_t cellWidth = std::max(glyphWidth * scale, labelsWidth) + 2 * kPad;
    const std::int64_t cellHeight =
        glyphHeight * scale + kPad + (anyFindings ? 3 : 2) * lineHeight + kPad;
    const std::int64_t titleHeight = lineHeight + 2 * kPad;
    // The second value keeps room for a title with a three-digit bank number, even when the grid
    // is a single narrow column.
    const std::int64_t width = std::max<std::int64_t>(
        columns * cellWidth + 2 * kPad, labelWidth("BANK 000", labelScale) + 2 * kPad);
    const std::int64_t height =
        static_cast<std::int64_t>(banks) * (titleHeight + rows * cellHeight) + kPad;
    // Sizes stay in 64 bits up to this check. Once it passes, they fit the int casts that follow,
    // so it has to come before the canvas is made.
    if (banks == 0 || width * height > kMaxSheetPixels || width > RasterImage::kMaxSide ||
        height > RasterImage::kMaxSide) {
        out.error = "the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than the " + std::to_string(kMaxSheetPixels >> 20) +
                    " megapixels a sheet may have; try a smaller --scale";
        // With no banks the height is only the bottom padding, so the size message would mislead
        // and is replaced.
        if (banks == 0) out.error = "the font has no glyph to show";
        return out;
    }

    Canvas canvas(static_cast<int>(width), static_cast<int>(height));
    int top = 0;
    for (std::size_t bank = 0; bank < banks; ++bank) {
        canvas.label("BANK " + std::to_string(bank), kPad, top + kPad, labelScale, kLabel);
        top += static_cast<int>(titleHeight);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const SheetCell& cell = cells[i];
            // Cell 18 in 16 columns lands in column 2 of row 1, counting from 0.
            const int x = kPad + static_cast<int>((i % columns) * cellWidth);
            const int y = top + static_cast<int>((i / columns) * cellHeight);
            const int boxW = static_cast<int>(glyphWidth * scale);
            const int boxH = static_cast<int>(glyphHeight * scale);
            const int gx = x + kPad, gy = y + kPad;
            // The checkerboard covers the full box, even where the glyph is smaller or the cell
            // lacks this bank. Its squares are counted from the box's own corner, so every cell
            // has the same pattern.
            for (int j = 0; j < boxH; ++j) {
                for (int k = 0; k < boxW; ++k) {
                    const bool light = ((k / kChecker) + (j / kChecker)) % 2 == 0;
                    canvas.set(gx + k, gy + j, light ? kCheckerLight : kCheckerDark);
                }
            }
            if (bank < cell.banks.size()) {
                const RgbaPixels& g = cell.banks[bank];
                for (int py = 0; py < g.height; ++py) {
                    for (int px = 0; px < g.width; ++px) {
                        const std::uint8_t* p =
                            &g.rgba[(static_cast<std::size_t>(py) * g.width + px) * 4];
                        // Each glyph pixel becomes a block of scale by scale: column 2 at scale 3
                        // covers columns 6 to 8. The blocks don't overlap, so a half-transparent
                        // pixel is blended only once.
                        for (int dy = 0; dy < scale; ++dy) {
                            for (int dx = 0; dx < scale; ++dx)
                                canvas.blend(gx + px * scale + dx, gy + py * scale + dy, p);
                        }
                    }
                }
            }
            int ly = gy + boxH + kPad;
            canvas.label(cell.symbol, gx, ly, labelScale, kLabel);
            canvas.label(cell.code, gx, ly + lineHeight, labelScale, kLabel);
            if (!cell.findings.empty()) {
                canvas.label(findingsLabel(cell.findings), gx, ly + 2 * lineHeight, labelScale,
                             kRed);
                // Set in by one pixel on each side, which leaves two pixels between the frames of
                // neighbouring cells.
                canvas.frame(x + 1, y + 1, static_cast<int>(cellWidth) - 2,
                             static_cast<int>(cellHeight) - 2, std::max(1, labelScale), kRed);
            }
        }
        top += static_cast<int>(rows * cellHeight);
    }
    out.image = canvas.take();
    return out;
}

std::vector<SheetCell> fntSheetCells(
    const EngineFont& font, const std::map<std::uint64_t, std::vector<int>>& findingsByLine) {
    std::vector<SheetCell> cells;
    const EngineText& text = font.text();
    const EnginePicture& picture = font.picture();
    // A font without banks still gets one, drawn with the picture's own palette.
    const int banks = std::max(1, font.bankCount());
    std::vector<std::array<Rgb, 256>> palettes;
    for (int b = 0; b < banks; ++b)
        palettes.push_back(font.bankCount() > 0 ? paletteBank(picture.palette, text.def.colors, b)
                                                : picture.palette);
    // The line must stay a reference into text.map: the check below compares its address with what
    // lineFor returns, and a copy would never match.
    for (const EngineMapLine& line : text.map) {
        // Only the line the engine keeps for a code; an earlier one it replaced is not drawn.
        if (font.lineFor(static_cast<char32_t>(line.code)) != &line) continue;
        SheetCell cell;
        cell.symbol = sheetSymbolLabel(static_cast<char32_t>(line.code));
        char code[16];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(line.code));
        cell.code = code;
        if (const auto found = findingsByLine.find(line.line); found != findingsByLine.end())
            cell.findings = found->second;
        const GlyphCut cut = glyphCut(text, line, false);
        // A negative width gives an empty glyph, and a huge one is cut down before it sets the
        // size of the buffer.
        const int w =
            static_cast<int>(std::clamp<std::int64_t>(cut.width, 0, RasterImage::kMaxSide));
        for (const auto& palette : palettes) {
            RgbaPixels g;
            g.width = w;
            g.height = picture.height;
            // Every pixel starts transparent, so the loop can simply skip whatever it doesn't
            // draw.
            g.rgba.assign(static_cast<std::size_t>(w) * picture.height * 4, 0);
            for (int y = 0; y < picture.height; ++y) {
                for (int i = 0; i < w; ++i) {
                    // Worked out in 64 bits and checked before it is narrowed for index(). With a
                    // cut at 95, 10 wide, in a picture 100 wide, the first five columns are read
                    // and the rest stay transparent.
                    const std::int64_t x = cut.x + i;
                    // Columns beyond the picture are drawn as nothing, as the engine draws them.
                    if (x < 0 || x >= picture.width) continue;
                    const std::uint8_t index = picture.index(static_cast<std::int32_t>(x), y);
                    // Index 0 is the transparent one, whatever colour the palette gives it.
                    if (index == 0) continue;
                    std::uint8_t* p = &g.rgba[(static_cast<std::size_t>(y) * w + i) * 4];
                    p[0] = palette[index].red;
                    p[1] = palette[index].green;
                    p[2] = palette[index].blue;
                    p[3] = 255;
                }
            }
            cell.banks.push_back(std::move(g));
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<SheetCell> v2SheetCells(
    const EngineFontV2& font, const std::map<std::int32_t, std::vector<int>>& findingsByCode) {
    // The set sorts the codes and merges repeats, so a code found in several groups gets one cell.
    // Unless sprite groups serve as banks, only group 0 counts.
    std::set<std::int32_t> codes;
    for (const auto& [group, glyphs] : font.groups()) {
        if (!font.def().bankBySprite() && group != 0) continue;
        for (const auto& [code, glyph] : glyphs) codes.insert(code);
    }
    const std::vector<std::int32_t> banks = font.banks();
    std::vector<SheetCell> cells;
    for (const std::int32_t code : codes) {
        SheetCell cell;
        // Surrogates and values above 0x10FFFF are not characters. They get "-" as their symbol
        // and are never encoded as UTF-8 or rendered.
        const bool character = code >= 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        cell.symbol = character ? sheetSymbolLabel(static_cast<char32_t>(code)) : "-";
        char text[16];
        // Negative codes are written in decimal, so -1 reads "-1", while 65 reads "0x41".
        std::snprintf(text, sizeof text, code < 0 ? "%d" : "0x%02X", code);
        cell.code = text;
        if (const auto found = findingsByCode.find(code); found != findingsByCode.end())
            cell.findings = found->second;
        std::string utf8;
        if (character) appendUtf8(utf8, static_cast<char32_t>(code));
        for (const std::int32_t bank : banks) {
            RenderOptions options;
            options.bank = bank;
            RenderedText drawn;
            // A space is drawn as the pen moving on: its cell shows the Size width, empty.
            if (character && code != ' ') drawn = renderTextV2(font, utf8, options);
            // An empty image is added when nothing was drawn, so that each later bank keeps its
            // index.
            cell.banks.push_back(drawn.image ? std::move(*drawn.image) : RgbaPixels{});
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// The keys are matched against EngineMapLine::line, not against a position in the map.
std::map<std::uint64_t, std::vector<int>> findingsByMapLine(std::span<const FntFinding> findings) {
    return findingNumbersBy<std::uint64_t>(findings, [](const FntFinding& f, auto name) {
        for (const std::uint64_t line : f.mapLines) name(line);
    });
}

// A finding that names one code in several groups is still listed once for it. Pass everyGroup to
// agree with the font's bankBySprite(), which decides the groups v2SheetCells takes its codes
// from.
std::map<std::int32_t, std::vector<int>> findingsBySpriteCode(std::span<const FntFinding> findings,
                                                              bool everyGroup) {
    return findingNumbersBy<std::int32_t>(findings, [&](const FntFinding& f, auto name) {
        for (const FindingSprite& s : f.sprites)
            if (everyGroup || s.group == 0) name(s.code);
    });
}

}  // namespace tessivane
