// JPEG through our libjpeg-turbo wrapper: never a message, never an exit, never a bad picture.
#include "fuzz_support.h"
#include "image/jpeg_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

// The size in the first frame header, found by a plain scan for its marker; 0 x 0 without one.
std::uint64_t claimedPixels(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 8 < size; ++i) {
        const std::uint8_t m = data[i + 1];
        if (data[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            return std::uint64_t{data[i + 5] * 256u + data[i + 6]} *
                   (data[i + 7] * 256u + data[i + 8]);
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Huge claims within the limits only make runs slow (the limits tests cover them); the
    // refused ones beyond 512 MiB are cheap and stay in.
    const std::uint64_t pixels = claimedPixels(data, size);
    if (pixels > (1u << 22) && 3 * pixels <= RasterImage::kMaxBytes) return 0;
    if (const std::optional<RasterImage> picture = decodeJpeg(bytes(data, size))) {
        require(picture->pixelFormat() == PixelFormat::rgb24, "JPEG picture not in rgb24");
        require(!picture->empty(), "an empty JPEG picture");
        checkPicture(*picture);
    }
    return 0;
}
