/*
 * Turns a raster image into PCX bytes: a 128-byte header, run-length packed plane lines and, for
 * 8-bit pictures, an optional palette at the very end. The whole-image path picks a layout from
 * the pixel format, rearranges each row into planes and packs these one by one; writing to disk
 * merely wraps it. The row-at-a-time encoder borrows the header from that path, then needs exactly
 * as many rows as its height before it can be finished, once. Both paths share the same line
 * packer, so their runs follow the same rules.
 */
#include "image/pcx_writer.h"

#include <algorithm>
#include <cstring>

#include "base/byte_fields.h"
#include "base/file_output.h"

namespace tessivane {
namespace {

// One plane line; runs stop at the line's end, as the engines need it (they cut a run there).
void packLine(const std::uint8_t* line, std::size_t size, std::vector<std::uint8_t>& out) {
    // At most two bytes per byte of the line; written through a pointer, then cut to size.
    const std::size_t start = out.size();
    // The worst case is a line of differing bytes from 0xC0 up, each of which costs a count byte
    // as well.
    out.resize(start + 2 * size);
    std::uint8_t* to = out.data() + start;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t v = line[i];
        std::size_t n = 1;
        while (i + n < size && n < 63 && line[i + n] == v) ++n;
        // The count has six bits, hence the cap of 63: seventy bytes of 0x05 become FF 05 C7 05. A
        // lone byte from 0xC0 up needs a count of one, since the unpacker would take it for a
        // count itself: 0xC8 is written as C1 C8.
        if (n > 1 || v >= 0xC0) *to++ = static_cast<std::uint8_t>(0xC0 | n);
        *to++ = v;
        i += n;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// The bits are those of one plane, so a 16-colour pixel is either {4, 1} or {1, 4}.
struct Shape {
    unsigned bitsPerPixel;
    unsigned planes;
};

// Resolves automatic to a concrete layout first, then checks every choice against the pixel
// format. Pixels are never converted to another depth: bits4 asked for an indexed8 picture gives
// nothing.
std::optional<Shape> shapeFor(PcxLayoutKind kind, PixelFormat format) {
    if (kind == PcxLayoutKind::automatic) {
        switch (format) {
            case PixelFormat::indexed1:
                kind = PcxLayoutKind::bits1;
                break;
            case PixelFormat::indexed4:
                kind = PcxLayoutKind::bits4;
                break;
            case PixelFormat::indexed8:
                kind = PcxLayoutKind::bits8;
                break;
            case PixelFormat::rgb24:
            case PixelFormat::screen:
            case PixelFormat::rgba32:
                kind = PcxLayoutKind::bits8planes3;
                break;
        }
    }
    switch (kind) {
        case PcxLayoutKind::bits1:
            if (format == PixelFormat::indexed1) return Shape{1, 1};
            break;
        case PcxLayoutKind::bits1planes4:
            if (format == PixelFormat::indexed4) return Shape{1, 4};
            break;
        case PcxLayoutKind::bits4:
            if (format == PixelFormat::indexed4) return Shape{4, 1};
            break;
        case PcxLayoutKind::bits8:
            if (format == PixelFormat::indexed8) return Shape{8, 1};
            break;
        case PcxLayoutKind::bits8planes3:
            if (format == PixelFormat::rgb24 || format == PixelFormat::screen ||
                format == PixelFormat::rgba32)
                return Shape{8, 3};
            break;
        case PcxLayoutKind::automatic:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePcx(const RasterImage& image,
                                                   const PcxWriteOptions& options) {
    if (image.empty()) return std::nullopt;
    const std::optional<Shape> shape = shapeFor(options.layout, image.pixelFormat());
    if (!shape) return std::nullopt;
    const auto w = static_cast<std::uint32_t>(image.width());
    const auto h = static_cast<std::uint32_t>(image.height());
    // The header stores the last column and row, inclusive, in 16 bits, so it is the far corner
    // that has to fit and not just the size.
    if (options.xmin + w - 1 > 0xFFFF || options.ymin + h - 1 > 0xFFFF) return std::nullopt;

    // Bytes of one plane's line, rounded up to hold a partly used last byte: 9 pixels take 2 bytes
    // at one bit, 5 at four bits, and with evenLineBytes the 5 becomes 6.
    std::uint32_t needed = shape->bitsPerPixel == 1   ? (w + 7) / 8
                           : shape->bitsPerPixel == 4 ? (w + 1) / 2
                                                      : w;
    const std::uint32_t bytesPerLine = options.evenLineBytes ? (needed + 1) & ~1u : needed;
    if (bytesPerLine > 0xFFFF) return std::nullopt;

    std::vector<std::uint8_t> out(128, 0);
    // Room for picture data a quarter of its unpacked size, which font strips rarely exceed.
    out.reserve(128 + static_cast<std::size_t>(bytesPerLine) * shape->planes * h / 4 + 769);
    out[0] = 10;
    out[1] = options.version;
    out[2] = 1;
    out[3] = static_cast<std::uint8_t>(shape->bitsPerPixel);
    writeLe16(out, 4, options.xmin);
    writeLe16(out, 6, options.ymin);
    writeLe16(out, 8, static_cast<std::uint16_t>(options.xmin + w - 1));
    writeLe16(out, 10, static_cast<std::uint16_t>(options.ymin + h - 1));
    writeLe16(out, 12, 72);
    writeLe16(out, 14, 72);
    const auto& palette = image.palette();
    // Only a palette of at most 16 colours goes into the header; a larger one leaves these 48
    // bytes zero.
    for (std::size_t i = 0; i < 16 && i < palette.size() && palette.size() <= 16; ++i) {
        out[16 + 3 * i] = palette[i].red;
        out[17 + 3 * i] = palette[i].green;
        out[18 + 3 * i] = palette[i].blue;
    }
    out[65] = static_cast<std::uint8_t>(shape->planes);
    writeLe16(out, 66, static_cast<std::uint16_t>(bytesPerLine));
    writeLe16(out, 68, 1);  // colour palette

    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine) * shape->planes);
    for (std::uint32_t y = 0; y < h; ++y) {
        // The four-plane case only sets bits, so the last row's must be cleared; this also keeps
        // padding bytes zero.
        std::fill(line.begin(), line.end(), 0);
        const std::uint8_t* row = image.row(static_cast<std::int32_t>(y));
        if (shape->planes == 1) {
            std::memcpy(line.data(), row, image.stride());
        } else if (shape->planes == 4) {
            for (std::uint32_t x = 0; x < w; ++x) {
                // The left pixel of a pair is in the high four bits. Each bit of the index goes to
                // its own plane, leftmost pixel in the top bit: index 5 at x = 9 sets 0x40 in byte
                // 1 of planes 0 and 2.
                const unsigned index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
                for (unsigned k = 0; k < 4; ++k)
                    if (index & (1u << k))
                        line[k * bytesPerLine + x / 8] |=
                            static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        } else {
            // Planes take the pixel's bytes in reverse, the third one first; the fourth byte of a
            // 32-bit pixel is dropped.
            const std::size_t step = image.pixelFormat() == PixelFormat::rgb24 ? 3 : 4;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* p = row + step * x;
                line[x] = p[2];
                line[bytesPerLine + x] = p[1];
                line[2 * bytesPerLine + x] = p[0];
            }
        }
        for (unsigned k = 0; k < shape->planes; ++k)
            packLine(line.data() + k * bytesPerLine, bytesPerLine, out);
    }

    // Marker and 256 colours make the 769 bytes that decodePcx looks for at the end, so nothing
    // may follow them. Marker 10 goes with components scaled from 0..255 to 0..63.
    if (shape->bitsPerPixel == 8 && shape->planes == 1 && options.palette) {
        out.push_back(options.paletteMarker);
        const int shift = options.paletteMarker == 10 ? 2 : 0;
        for (std::size_t i = 0; i < 256; ++i) {
            out.push_back(static_cast<std::uint8_t>(palette[i].red >> shift));
            out.push_back(static_cast<std::uint8_t>(palette[i].green >> shift));
            out.push_back(static_cast<std::uint8_t>(palette[i].blue >> shift));
        }
    }
    return out;
}

// The line length, rounded up to even, must fit 16 bits too: width 65534 passes, but 65535 would
// need 65536 bytes.
bool Pcx8Encoder::fits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= 0xFFFF && height <= 0xFFFF &&
           ((width + 1) & ~std::int64_t{1}) <= 0xFFFF;
}

Pcx8Encoder::Pcx8Encoder(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), ok_(fits(width, height)) {
    if (!ok_) return;
    // The header of a picture of this size: encodePcx writes the same for any indexed8 one.
    const std::optional<RasterImage> one = RasterImage::create(width, 1, PixelFormat::indexed8);
    if (!one) {
        ok_ = false;
        return;
    }
    std::optional<std::vector<std::uint8_t>> header =
        encodePcx(*one, PcxWriteOptions{.layout = PcxLayoutKind::bits8, .palette = false});
    out_.assign(header->begin(), header->begin() + 128);
    // The borrowed header describes a single row, so its last row is replaced by the real one.
    writeLe16(out_, 10, static_cast<std::uint16_t>(height - 1));
    // Width 5 gives a line of 6 bytes; addRow overwrites only the first five, so the padding stays
    // zero.
    line_.assign(static_cast<std::size_t>((width + 1) & ~1), 0);
}

// Reads width bytes from the row. Rows past the height, or after a successful finish, are ignored.
void Pcx8Encoder::addRow(const std::uint8_t* row) {
    if (!ok_ || rows_ >= height_) return;
    std::memcpy(line_.data(), row, static_cast<std::size_t>(width_));
    packLine(line_.data(), line_.size(), out_);
    ++rows_;
}

// A refusal for missing rows or a short palette changes nothing, so the call can be repeated once
// they are there. Success hands over the buffer and ends the encoder's use.
std::optional<std::vector<std::uint8_t>> Pcx8Encoder::finish(const std::vector<Rgb>& palette) {
    if (!ok_ || rows_ != height_ || palette.size() < 256) return std::nullopt;
    out_.push_back(12);
    for (std::size_t i = 0; i < 256; ++i)
        out_.insert(out_.end(), {palette[i].red, palette[i].green, palette[i].blue});
    ok_ = false;
    return std::move(out_);
}

// When the picture cannot be encoded, the path is not touched.
bool writePcxFile(const RasterImage& image, const std::string& path,
                  const PcxWriteOptions& options) {
    const auto bytes = encodePcx(image, options);
    return bytes && writeFileAtomically(path, *bytes);
}

}  // namespace tessivane
