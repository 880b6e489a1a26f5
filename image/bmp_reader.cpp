/*
 * Decodes Windows bitmaps into a RasterImage, from whole BMP files or from the bare bitmaps inside
 * icons. parseDib turns the header, colour masks and palette bounds into a DibInfo, pixelsPresent
 * checks the pixel data against it, and decodePixels then creates the image and fills it. That
 * order matters: readPalette and readRows index the bytes with no checks of their own and rely on
 * the two earlier steps. A BMP file states where its pixels start, while an icon's follow its
 * palette, and the icon path also works out an opacity for each pixel.
 */
#include "image/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/byte_fields.h"
#include "base/file_read.h"

namespace tessivane {
namespace {

// Values of the header's compression field. Any other value fails the depthFits test in parseDib.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kAlphaBitfields = 6,
};

// Every field read is checked against the span first.
struct Bytes {
    std::span<const std::uint8_t> data;
    // Takes 64-bit numbers so that sizes multiplied up from header fields reach the check uncut.
    // The readers below report no failure, so callers ask here first.
    bool has(std::uint64_t at, std::uint64_t n) const { return holds(data, at, n); }
    std::uint32_t u16(std::size_t at) const { return readLe16(data, at); }
    std::uint32_t u32(std::size_t at) const { return readLe32(data, at); }
    std::int32_t i32(std::size_t at) const { return readLeI32(data, at); }
};

// Where one colour lies in a 16-bit or 32-bit pixel: mask 0x03E0 gives shift 5 and bits 5.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;

    static Channel of(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        // countr_zero(0) is 32, and shifting a 32-bit value that far is undefined, so an empty
        // mask keeps the zeros.
        if (mask) {
            c.shift = static_cast<unsigned>(std::countr_zero(mask));
            c.bits = static_cast<unsigned>(std::popcount(mask >> c.shift));
        }
        return c;
    }
    std::uint8_t from(std::uint32_t pixel) const {
        // An absent channel reads as 0; going on with bits 0 would also divide by a max of 0.
        if (!mask) return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wider channels keep their top eight bits: 1023 in ten bits gives 255.
        if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
        const std::uint32_t max = (1u << bits) - 1;
        // Scales with rounding so that the largest value reaches exactly 255. In five bits, 16
        // gives (4080 + 15) / 31 = 132, and 31 gives 255.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

struct DibInfo {
    std::int32_t width = 0;
    std::int32_t rows = 0;  // of the colour picture (an icon's header counts the mask too)
    bool topDown = false;
    unsigned bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    Channel red, green, blue, alpha;
    std::size_t paletteAt = 0;
    unsigned paletteEntry = 4;
    std::uint32_t paletteCount = 0;  // entries we read, at most 256
    std::uint64_t afterPalette = 0;  // where an icon's pixels start
};

// Depths above 8 share the four-byte screen format, whatever their size in the file.
PixelFormat formatOf(unsigned bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return PixelFormat::indexed1;
        case 4:
            return PixelFormat::indexed4;
        case 8:
            return PixelFormat::indexed8;
        default:
            return PixelFormat::screen;
    }
}

// `paletteEnd`, when known (a BMP file's pixel offset), bounds the palette: core-header files in
// particular store fewer entries than their depth allows. A picture larger than we hold sets
// `limit` to the limit it breaks.
std::optional<DibInfo> parseDib(const Bytes& b, std::size_t at, bool icon, std::string_view* limit,
                                std::uint64_t paletteEnd = UINT64_MAX) {
    if (!b.has(at, 4)) return std::nullopt;
    const std::uint32_t headerSize = b.u32(at);
    // With the whole header present, the fixed offsets read below need no checks of their own.
    if (!b.has(at, headerSize)) return std::nullopt;
    DibInfo info;
    std::int64_t height = 0;
    std::uint32_t colorsUsed = 0;
    if (headerSize == 12) {  // OS/2 and Windows 2 core header
        // Core header sides are unsigned 16-bit values, so such a picture is never top-down.
        info.width = static_cast<std::int32_t>(b.u16(at + 4));
        height = b.u16(at + 6);
        info.bitsPerPixel = b.u16(at + 10);
        info.paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        info.width = b.i32(at + 4);
        height = b.i32(at + 8);
        info.bitsPerPixel = b.u16(at + 14);
        info.compression = b.u32(at + 16);
        colorsUsed = b.u32(at + 32);
        // OS/2 2.x headers reuse compression 3 and 4 for Huffman and RLE24, which we do not read.
        if (headerSize == 64 && info.compression >= 3) return std::nullopt;
    } else {
        return std::nullopt;
    }

    const unsigned bpp = info.bitsPerPixel;
    const std::uint32_t c = info.compression;
    // Run-length data must match its own depth, and masks need 16 or 32 bits. Each depth let
    // through here has a case in readRows, and the shift by bpp for the palette size stays small.
    const bool depthFits =
        (c == kRgb && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) ||
        (c == kRle8 && bpp == 8) || (c == kRle4 && bpp == 4) ||
        ((c == kBitfields || c == kAlphaBitfields) && (bpp == 16 || bpp == 32));
    if (!depthFits) return std::nullopt;

    // A negative height marks rows stored from the top. The 64-bit variable matters here: the
    // lowest 32-bit value could not be negated in 32 bits.
    if (height < 0) {
        info.topDown = true;
        height = -height;
    }
    // A 32 x 32 icon says 64 rows, colour and mask together. Halving comes after the sign is
    // removed, and a height of 1 becomes 0 and is refused next.
    if (icon) height /= 2;
    if (info.width < 1 || height < 1) return std::nullopt;
    // Tested before anything is allocated for the pixels, so a header with huge sides costs no
    // memory and the caller can learn which limit it broke.
    if (const std::string_view broken = RasterImage::limitBroken(info.width, height, formatOf(bpp));
        !broken.empty()) {
        if (limit) *limit = broken;
        return std::nullopt;
    }
    info.rows = static_cast<std::int32_t>(height);

    std::uint64_t masksEnd = at + headerSize;
    if (c == kBitfields || c == kAlphaBitfields) {
        // Plain info headers keep their masks after the header; later ones inside it.
        const unsigned count = c == kAlphaBitfields ? 4 : 3;
        // Offset 40 serves either layout. Only the 40-byte header moves masksEnd: with three masks
        // the palette starts 52 bytes from the header's start.
        std::size_t masksAt = at + 40;
        if (headerSize == 40) masksEnd = at + 40 + 4ull * count;
        if (!b.has(masksAt, 4ull * count)) return std::nullopt;
        info.red = Channel::of(b.u32(masksAt));
        info.green = Channel::of(b.u32(masksAt + 4));
        info.blue = Channel::of(b.u32(masksAt + 8));
        // A fourth mask ends at byte 56, so with three masks announced it is read only when the
        // header reaches that far.
        if (count == 4 || headerSize >= 56) info.alpha = Channel::of(b.u32(masksAt + 12));
    } else if (bpp == 16) {
        // Without masks, 16-bit pixels hold five bits per colour and the top bit goes unused.
        info.red = Channel::of(0x7C00), info.green = Channel::of(0x03E0),
        info.blue = Channel::of(0x001F);
    } else if (bpp == 32) {
        info.red = Channel::of(0xFF0000), info.green = Channel::of(0xFF00),
        info.blue = Channel::of(0xFF);
        // Plain 32-bit pixels may leave this byte at 0 throughout; decodeIconDib looks at the
        // values before it trusts them.
        info.alpha = Channel::of(0xFF000000u);
    }

    info.paletteAt = static_cast<std::size_t>(std::min<std::uint64_t>(masksEnd, b.data.size()));
    std::uint64_t paletteEntries = colorsUsed;
    if (bpp <= 8) {
        const std::uint32_t full = 1u << bpp;
        // A count of 0 stands for the full palette of the depth, 16 entries at 4 bits. Core
        // headers have no count field at all.
        if (paletteEntries == 0 || headerSize == 12) paletteEntries = full;
        std::uint64_t count = std::min<std::uint64_t>(paletteEntries, full);
        // With a core header in a file the palette starts at 26, so pixels at 74 leave room for
        // (74 - 26) / 3 = 16 entries, even at 8 bits.
        if (paletteEnd >= info.paletteAt)
            count =
                std::min<std::uint64_t>(count, (paletteEnd - info.paletteAt) / info.paletteEntry);
        info.paletteCount = static_cast<std::uint32_t>(count);
        if (!b.has(info.paletteAt, std::uint64_t{info.paletteCount} * info.paletteEntry))
            return std::nullopt;
    }
    // Uses the declared number of entries, not the capped paletteCount, because the pixels come
    // after all of them. A 40-byte header with 4 bits and a count of 0 gives 40 + 16 * 4 = 104.
    info.afterPalette = masksEnd + paletteEntries * info.paletteEntry;
    return info;
}

std::uint64_t rowBytesOf(std::int32_t width, unsigned bpp) {
    // Rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes and take (120 + 31) / 32 * 4
    // = 16.
    return (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
}

// Uncompressed rows must all be there; run-length data may stop early (the rest stays index 0).
bool pixelsPresent(const Bytes& b, const DibInfo& info, std::uint64_t pixelsAt) {
    if (info.compression == kRle8 || info.compression == kRle4) return pixelsAt < b.data.size();
    return b.has(pixelsAt,
                 rowBytesOf(info.width, info.bitsPerPixel) * static_cast<std::uint64_t>(info.rows));
}

void readPalette(const Bytes& b, const DibInfo& info, RasterImage& image) {
    auto& palette = image.palette();
    for (std::uint32_t i = 0; i < info.paletteCount && i < palette.size(); ++i) {
        const std::size_t p = info.paletteAt + std::size_t{i} * info.paletteEntry;
        // The file stores blue, green, red, with a fourth byte in the longer entries that is
        // skipped. parseDib has checked that paletteCount entries are there.
        palette[i] = {b.data[p + 2], b.data[p + 1], b.data[p]};
    }
}

std::int32_t pictureRow(const DibInfo& info, std::int64_t fileRow) {
    // Bottom-up is the usual order: with 10 rows, file row 0 is picture row 9. The file row must
    // be below info.rows.
    return static_cast<std::int32_t>(info.topDown ? fileRow : info.rows - 1 - fileRow);
}

// Uncompressed rows, all present; `alpha` (when given) receives the 32-bit alpha channel.
void readRows(const Bytes& b, const DibInfo& info, std::uint64_t pixelsAt, RasterImage& image,
              std::vector<std::uint8_t>* alpha) {
    const std::uint64_t rowBytes = rowBytesOf(info.width, info.bitsPerPixel);
    const auto width = static_cast<std::size_t>(info.width);
    for (std::int32_t r = 0; r < info.rows; ++r) {
        const std::uint8_t* src =
            b.data.data() + pixelsAt + static_cast<std::uint64_t>(r) * rowBytes;
        const std::int32_t y = pictureRow(info, r);
        std::uint8_t* dst = image.row(y);
        // Indexed by the picture's row, not the file's, so opacity comes out from the top down.
        // The vector must already hold width * rows bytes.
        std::uint8_t* alphaRow =
            alpha ? alpha->data() + static_cast<std::size_t>(y) * width : nullptr;
        switch (info.bitsPerPixel) {
            case 1:
            case 4:
            case 8:
                // Indexed pixels stay packed as in the file. The length is the image's stride,
                // which must not exceed rowBytes or the last row would be read past its end.
                std::memcpy(dst, src, image.stride());
                break;
            case 24:
                for (std::size_t x = 0; x < width; ++x) {
                    // The file's blue, green, red order is also the order in memory here, so three
                    // bytes are copied as they are.
                    std::memcpy(dst + 4 * x, src + 3 * x, 3);
                    dst[4 * x + 3] = 0;
                }
                break;
            case 16:
            case 32:
                for (std::size_t x = 0; x < width; ++x) {
                    const std::span<const std::uint8_t> row(src, rowBytes);
                    const std::uint32_t px =
                        info.bitsPerPixel == 16 ? readLe16(row, 2 * x) : readLe32(row, 4 * x);
                    dst[4 * x] = info.blue.from(px);
                    dst[4 * x + 1] = info.green.from(px);
                    dst[4 * x + 2] = info.red.from(px);
                    // The fourth byte stays 0 even when the pixel has alpha, which goes to the
                    // separate vector alone.
                    dst[4 * x + 3] = 0;
                    if (alphaRow) alphaRow[x] = info.alpha.from(px);
                }
                break;
        }
    }
}

// Does no range check; readRle tests the position before calling.
void putIndex(RasterImage& image, bool four, std::int32_t x, std::int32_t y, unsigned index) {
    std::uint8_t* row = image.row(y);
    if (!four) {
        row[x] = static_cast<std::uint8_t>(index);
        return;
    }
    // Two pixels share a byte, the even x in the high half: x = 5 changes the low half of byte 2.
    // The other half is kept, as it may hold a neighbour already written.
    std::uint8_t& byte = row[x >> 1];
    byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F))
                   : static_cast<std::uint8_t>((byte & 0x0F) | (index << 4));
}

// RLE8 and RLE4. Pixels the data skips (deltas, early line ends) keep index 0; pixels beyond the
// right edge are dropped; data running past the last row, or ending early, just stops.
void readRle(const Bytes& b, const DibInfo& info, std::uint64_t pixelsAt, RasterImage& image) {
    const bool four = info.compression == kRle4;
    const std::uint8_t* p = b.data.data() + std::min<std::uint64_t>(pixelsAt, b.data.size());
    const std::uint8_t* end = b.data.data() + b.data.size();
    // 64 bits, because x goes on counting past the right edge until a line end resets it.
    std::int64_t x = 0, fileRow = 0;
    auto put = [&](unsigned index) {
        // A dropped pixel still moves x on, so later codes land where the data means them to.
        if (x < info.width && fileRow < info.rows)
            putIndex(image, four, static_cast<std::int32_t>(x), pictureRow(info, fileRow), index);
        ++x;
    };
    while (end - p >= 2 && fileRow < info.rows) {
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its value: count 5 with 0x3A writes 3, A,
            // 3, A, 3.
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++fileRow;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (end - p < 2) break;
            // The jump is relative, right and down, and x is not reset as it is at a line end.
            x += p[0];
            fileRow += p[1];
            p += 2;
        } else {  // a literal stretch of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            // Five 4-bit pixels take 3 bytes and are padded to 4.
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            // Only the bytes that hold pixels are required, since the data may end without the
            // padding. The min below then keeps p from passing the end.
            if (static_cast<std::size_t>(end - p) < bytes) break;
            for (unsigned i = 0; i < value; ++i)
                put(four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            p += std::min<std::size_t>(padded, static_cast<std::size_t>(end - p));
        }
    }
}

// The caller has checked that the pixels are present.
std::optional<RasterImage> decodePixels(const Bytes& b, const DibInfo& info, std::uint64_t pixelsAt,
                                        std::vector<std::uint8_t>* alpha) {
    std::optional<RasterImage> image =
        RasterImage::create(info.width, info.rows, formatOf(info.bitsPerPixel));
    if (!image) return std::nullopt;
    readPalette(b, info, *image);
    if (info.compression == kRle8 || info.compression == kRle4) {
        readRle(b, info, pixelsAt, *image);
    } else {
        readRows(b, info, pixelsAt, *image, alpha);
    }
    return image;
}

}  // namespace

std::optional<RasterImage> decodeBmp(std::span<const std::uint8_t> file, std::string_view* limit) {
    const Bytes b{file};
    // 14 bytes of file header and 12 of the shortest bitmap header must be there.
    if (!b.has(0, 14 + 12) || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const std::uint32_t pixelsAt = b.u32(10);
    if (pixelsAt < 14 + 12 || pixelsAt >= file.size()) return std::nullopt;
    // The pixel offset also serves as the palette's upper bound.
    const std::optional<DibInfo> info = parseDib(b, 14, false, limit, pixelsAt);
    if (!info || !pixelsPresent(b, *info, pixelsAt)) return std::nullopt;
    // No vector is passed for alpha, so a 32-bit file's alpha is dropped.
    return decodePixels(b, *info, pixelsAt, nullptr);
}

std::optional<IconBitmap> decodeIconDib(std::span<const std::uint8_t> dib,
                                        std::string_view* limit) {
    const Bytes b{dib};
    const std::optional<DibInfo> info = parseDib(b, 0, true, limit);
    // Run-length rows have no fixed size, and the mask is found below by multiplying the row size
    // by the rows.
    if (!info || info->compression == kRle8 || info->compression == kRle4 ||
        !pixelsPresent(b, *info, info->afterPalette))
        return std::nullopt;
    IconBitmap icon;
    const std::size_t pixels =
        static_cast<std::size_t>(info->width) * static_cast<std::size_t>(info->rows);
    // Starts fully opaque, which is the result when the mask is missing.
    icon.alpha.assign(pixels, 255);
    const bool hasAlphaChannel = info->bitsPerPixel == 32 && info->alpha.mask != 0;
    std::vector<std::uint8_t> channel(hasAlphaChannel ? pixels : 0);
    auto image = decodePixels(b, *info, info->afterPalette, hasAlphaChannel ? &channel : nullptr);
    if (!image) return std::nullopt;
    icon.image = std::move(*image);

    // Many 32-bit icons leave the alpha channel empty and rely on the mask alone.
    if (hasAlphaChannel && std::any_of(channel.begin(), channel.end(), [](auto a) { return a; })) {
        // One nonzero value is enough to use the channel as a whole, and the mask is then not
        // looked at.
        icon.alpha = std::move(channel);
        return icon;
    }
    // For 32 x 32 at 4 bits with pixels at 104, the colour rows take 16 * 32 = 512 bytes and the
    // mask starts at 616.
    const std::uint64_t maskAt = info->afterPalette + rowBytesOf(info->width, info->bitsPerPixel) *
                                                          static_cast<std::uint64_t>(info->rows);
    const std::uint64_t maskRow = rowBytesOf(info->width, 1);
    if (!b.has(maskAt, maskRow * static_cast<std::uint64_t>(info->rows))) return icon;  // opaque
    for (std::int32_t r = 0; r < info->rows; ++r) {
        const std::uint8_t* src = dib.data() + maskAt + static_cast<std::uint64_t>(r) * maskRow;
        // Mask rows run in the same direction as the colour rows, so they go through pictureRow
        // too.
        std::uint8_t* dst = icon.alpha.data() + static_cast<std::size_t>(pictureRow(*info, r)) *
                                                    static_cast<std::size_t>(info->width);
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit makes the
        // pixel transparent.
        for (std::int32_t x = 0; x < info->width; ++x)
            if ((src[x >> 3] >> (7 - (x & 7))) & 1) dst[x] = 0;
    }
    return icon;
}

}  // namespace tessivane
