#include "image/image_writer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "base/file_write.h"
#include "base/system_message.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

PictureWriteResult writeThroughTemporary(const std::string& path,
                                         const std::function<std::string(std::FILE*)>& fill) {
    if (path.empty()) return {false, "no output path given"};
    const AtomicWriteResult written = writeFileAtomically(path, fill);
    if (written) return {true, {}};
    const bool created = written.failure != AtomicWriteResult::Failure::create;
    return {false, (created ? "cannot be written: " : "cannot be created: ") + written.reason};
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels per step: each 16-byte load holds four whole pixels and the stores overlap by four
// bytes. Returns how many pixels were done; the caller does the rest.
__attribute__((target("ssse3"))) std::size_t swapRedBlueSsse3(const std::uint8_t* in,
                                                              std::uint8_t* out,
                                                              std::size_t width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    std::size_t x = 0;
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(bgr, order));
    }
    return x;
}
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

std::size_t swapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
#if defined(__x86_64__) || defined(__i386__)
    if (kHaveSsse3) return swapRedBlueSsse3(in, out, width);
#endif
    (void)in, (void)out, (void)width;
    return 0;
}

// The PPM bytes of the picture, a band of rows at a time, handed to `put`; empty on success,
// else the system's reason for the failed put.
std::string ppmBytes(const RasterImage& image,
                     const std::function<bool(const std::uint8_t*, std::size_t)>& put) {
    const auto width = static_cast<std::size_t>(image.width());
    const std::string header =
        "P6\n" + std::to_string(image.width()) + " " + std::to_string(image.height()) + "\n255\n";
    const auto reason = [] { return errno ? systemMessage(errno) : "the bytes were refused"; };
    if (!put(reinterpret_cast<const std::uint8_t*>(header.data()), header.size())) return reason();
    // A band of rows at a time keeps the writes large without a second full-size copy.
    const std::size_t bandRows = std::max<std::size_t>(1, (1u << 20) / (3 * width));
    std::vector<std::uint8_t> band(bandRows * width * 3 + 1);  // + 1: see indexed8
    std::array<std::uint32_t, 256> rgbOf{};
    if (image.pixelFormat() == PixelFormat::indexed8) {
        for (std::size_t i = 0; i < 256; ++i) {
            const Rgb& c = image.palette()[i];
            const std::uint8_t bytes[4] = {c.red, c.green, c.blue, 0};
            std::memcpy(&rgbOf[i], bytes, 4);
        }
    }
    for (std::int32_t y0 = 0; y0 < image.height(); y0 += static_cast<std::int32_t>(bandRows)) {
        const std::int32_t y1 =
            std::min<std::int32_t>(image.height(), y0 + static_cast<std::int32_t>(bandRows));
        std::uint8_t* out = band.data();
        for (std::int32_t y = y0; y < y1; ++y) {
            const std::uint8_t* in = image.row(y);
            switch (image.pixelFormat()) {
                case PixelFormat::rgb24: {
                    const std::size_t done = swapRedBlue(in, out, width);
                    in += 3 * done, out += 3 * done;
                    for (std::size_t x = done; x < width; ++x, in += 3, out += 3)
                        out[0] = in[2], out[1] = in[1], out[2] = in[0];
                    break;
                }
                case PixelFormat::screen:
                case PixelFormat::rgba32:
                    for (std::size_t x = 0; x < width; ++x, in += 4, out += 3)
                        out[0] = in[2], out[1] = in[1], out[2] = in[0];
                    break;
                case PixelFormat::indexed8:
                    // Four bytes stored per pixel, the fourth overwritten by the next one.
                    for (std::size_t x = 0; x < width; ++x, out += 3)
                        std::memcpy(out, &rgbOf[in[x]], 4);
                    break;
                default:
                    for (std::int32_t x = 0; x < image.width(); ++x, out += 3) {
                        const SplitColor c = image.pixelColor(x, y);
                        out[0] = redOf(c), out[1] = greenOf(c), out[2] = blueOf(c);
                    }
                    break;
            }
        }
        const auto bytes = static_cast<std::size_t>(out - band.data());
        if (!put(band.data(), bytes)) return reason();
    }
    return {};
}

}  // namespace

PictureWriteResult writePng(const RasterImage& image, const std::string& path) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(path, [&](std::FILE* file) { return encodePngRgb(image, file); });
}

PictureWriteResult writePng(const RgbaPixels& image, const std::string& path) {
    if (image.width < 1 || image.height < 1)
        return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(path, [&](std::FILE* file) { return encodePngRgba(image, file); });
}

PictureWriteResult writePpm(const RasterImage& image, const std::string& path) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    return writeThroughTemporary(path, [&](std::FILE* file) {
        return ppmBytes(image, [file](const std::uint8_t* bytes, std::size_t n) {
            return std::fwrite(bytes, 1, n, file) == n;
        });
    });
}

PictureWriteResult writePpm(const RasterImage& image, std::ostream& out) {
    if (image.empty()) return {false, "the picture is empty; nothing to write"};
    errno = 0;
    std::string failure = ppmBytes(image, [&out](const std::uint8_t* bytes, std::size_t n) {
        return static_cast<bool>(
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n)));
    });
    if (failure.empty() && !out.flush())
        failure = errno ? systemMessage(errno) : "the bytes were refused";
    if (!failure.empty()) return {false, "cannot be written: " + failure};
    return {true, {}};
}

PictureWriteResult writePicture(const RasterImage& image, const std::string& path) {
    const std::string extension = pictureExtension(path);
    if (extension == ".png") return writePng(image, path);
    if (extension == ".ppm") return writePpm(image, path);
    return {false, "the output must end in .png or .ppm"};
}

}  // namespace tessivane
