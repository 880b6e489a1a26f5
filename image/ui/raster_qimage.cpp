/*
 * Copies a picture, or a part of it, row by row into a new 32-bit QImage, turning each stored
 * format into opaque pixels. The form without an area passes the full rectangle to the other.
 */
#include "image/ui/raster_qimage.h"

#include <array>

namespace tessivane {

QImage toQImage(const RasterImage& picture) {
    return toQImage(picture, QRect(0, 0, picture.width(), picture.height()));
}

QImage toQImage(const RasterImage& picture, QRect area) {
    area &= QRect(0, 0, picture.width(), picture.height());
    if (picture.empty() || area.isEmpty()) return {};
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull()) return {};

    // Always 256 entries, zero where the palette is shorter, so an index past the palette's end
    // reads black instead of running off the table.
    std::array<QRgb, 256> table{};
    const std::size_t entries = std::min<std::size_t>(
        static_cast<std::size_t>(RasterImage::paletteSize(picture.pixelFormat())),
        picture.palette().size());
    for (std::size_t i = 0; i < entries; ++i) {
        const Rgb& c = picture.palette()[i];
        table[i] = qRgb(c.red, c.green, c.blue);
    }

    const int left = area.left();
    const int width = area.width();
    for (int line = 0; line < area.height(); ++line) {
        const std::uint8_t* in = picture.row(area.top() + line);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(line));
        switch (picture.pixelFormat()) {
            case PixelFormat::indexed1:
                for (int i = 0, x = left; i < width; ++i, ++x) {
                    // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted
                    // down by 5.
                    out[i] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
                }
                break;
            case PixelFormat::indexed4:
                for (int i = 0, x = left; i < width; ++i, ++x) {
                    // Even columns use the high half of the byte, odd ones the low half: x = 5 is
                    // the low half of byte 2.
                    out[i] = table[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                }
                break;
            case PixelFormat::indexed8:
                for (int i = 0; i < width; ++i) out[i] = table[in[left + i]];
                break;
            case PixelFormat::rgb24: {
                const std::uint8_t* p = in + 3 * static_cast<std::size_t>(left);
                // The bytes lie blue, green, red, so the order is turned round for qRgb.
                for (int i = 0; i < width; ++i, p += 3) out[i] = qRgb(p[2], p[1], p[0]);
                break;
            }
            case PixelFormat::screen:
            case PixelFormat::rgba32: {
                // B,G,R,x in memory already; the unused byte must still become opaque.
                const std::uint8_t* p = in + 4 * static_cast<std::size_t>(left);
                for (int i = 0; i < width; ++i, p += 4) out[i] = qRgb(p[2], p[1], p[0]);
                break;
            }
        }
    }
    return image;
}

}  // namespace tessivane
