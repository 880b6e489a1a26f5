// make_example: draws examples/digits.pcx, the strip of the ten digits that the demo, the README
// and the tests use. Usage: make_example OUT.pcx
#include <cstdio>
#include <string>

#include "image/pcx_writer.h"
#include "image/raster_image.h"

namespace {

using tessivane::PixelFormat;
using tessivane::RasterImage;

constexpr int kShapeWidth = 6;
constexpr int kShapeHeight = 10;
constexpr int kCellWidth = kShapeWidth + 1;  // one more column and row for the shadow
constexpr int kCellHeight = kShapeHeight + 1;

// Indexed as [digit][row][column], where '#' is ink and any other character is empty. Each row
// needs kShapeWidth characters and each digit kShapeHeight rows, since inShape() checks its
// coordinates against those constants and not against the strings.
constexpr const char* kDigits[10][kShapeHeight] = {
    {".####.", "##..##", "##..##", "##.###", "##.###", "###.##", "###.##", "##..##", "##..##",
     ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..",
     "######"},
    {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "##....",
     "######"},
    {".####.", "##..##", "....##", "....##", "..###.", "....##", "....##", "....##", "##..##",
     ".####."},
    {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##.",
     "...##."},
    {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "....##", "##..##",
     ".####."},
    {"..###.", ".##...", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", "##..##",
     ".####."},
    {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", ".##...", ".##...",
     ".##..."},
    {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", "##..##",
     ".####."},
    {".####.", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "...##.",
     ".###.."},
};

// Palette indices. 0 is the background, which the engines draw as transparent.
constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kShadow = 4;
constexpr std::uint8_t kSeparator = 255;

// Three bands from light to dark, top to bottom.
std::uint8_t bandOf(int y) {
    // Rows 0 to 2 give 1, rows 3 to 6 give 2 and the rest give 3; these are the palette entries
    // main() fills in.
    return y < 3 ? 1 : y < 7 ? 2 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example OUT.pcx\n");
        return 2;
    }
    // 1 + 70 + 9 = 80 columns. The last digit ends at the right edge with no separator after it.
    const int width = 1 + 10 * kCellWidth + 9;  // a separator at the left and between the digits
    auto image = RasterImage::create(width, kCellHeight, PixelFormat::indexed8);
    if (!image) return 1;
    auto& palette = image->palette();
    // Entries 1 to 3 have to stay in step with the values bandOf() returns.
    palette[kBackground] = {8, 8, 16};
    palette[1] = {255, 255, 210};
    palette[2] = {255, 210, 64};
    palette[3] = {230, 120, 20};
    palette[kShadow] = {90, 40, 20};
    palette[kSeparator] = {255, 0, 255};

    for (int digit = 0; digit < 10; ++digit) {
        // Digits start 8 columns apart: digit 0 at column 1, digit 9 at column 73, filling 73 to
        // 79. The separator goes in the column just before.
        const int left = 1 + digit * (kCellWidth + 1);
        for (int y = 0; y < kCellHeight; ++y) image->row(y)[left - 1] = kSeparator;
        // The bounds are tested before the table is read, because the loops below ask for column
        // 6, row 10 and, for the shadow, -1.
        auto inShape = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < kShapeWidth && y < kShapeHeight &&
                   kDigits[digit][y][x] == '#';
        };
        for (int y = 0; y < kCellHeight; ++y) {
            for (int x = 0; x < kCellWidth; ++x) {
                std::uint8_t& pixel = image->row(y)[left + x];
                // Ink is tested first, so a shadow never covers the digit. The shadow is the shape
                // moved one pixel right and down: for digit 0, the ink at (5, 1) shades (6, 2), in
                // the extra column. Other pixels are left as create() made them.
                if (inShape(x, y))
                    pixel = bandOf(y);
                else if (inShape(x - 1, y - 1))
                    pixel = kShadow;
            }
        }
    }
    if (!tessivane::writePcxFile(*image, argv[1])) {
        std::fprintf(stderr, "make_example: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
