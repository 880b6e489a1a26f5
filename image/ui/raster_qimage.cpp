#include "image/ui/raster_qimage.h"

#include <array>
#include <cstring>

namespace tessivane {

namespace {

QRgb paletteEntry(const RasterImage& picture, std::size_t index) {
    if (index >= picture.palette().size()) return qRgb(0, 0, 0);
    const Rgb& c = picture.palette()[index];
    return qRgb(c.red, c.green, c.blue);
}

}  // namespace

QImage toQImage(const RasterImage& picture) {
    if (picture.empty()) return {};
    const int width = picture.width();
    const int height = picture.height();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};

    std::array<QRgb, 256> table{};
    const int entries = RasterImage::paletteSize(picture.pixelFormat());
    for (int i = 0; i < entries; ++i) table[i] = paletteEntry(picture, static_cast<std::size_t>(i));

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = picture.row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (picture.pixelFormat()) {
            case PixelFormat::indexed1:
                for (int x = 0; x < width; ++x) out[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case PixelFormat::indexed4:
                for (int x = 0; x < width; ++x)
                    out[x] = table[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case PixelFormat::indexed8:
                for (int x = 0; x < width; ++x) out[x] = table[in[x]];
                break;
            case PixelFormat::rgb24:
                for (int x = 0; x < width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
                break;
            case PixelFormat::screen:
                // Already B,G,R,x in memory; only the unused byte must become opaque.
                for (int x = 0; x < width; ++x, in += 4) out[x] = qRgb(in[2], in[1], in[0]);
                break;
        }
    }
    return image;
}

}  // namespace tessivane
