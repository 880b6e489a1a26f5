// JPEG through our libjpeg-turbo wrapper: never a message, never an exit, never a bad picture.
#include "fuzz_support.h"
#include "image/jpeg_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::optional<RasterImage> picture = decodeJpeg(bytes(data, size))) {
        require(picture->pixelFormat() == PixelFormat::rgb24, "JPEG picture not in rgb24");
        require(!picture->empty(), "an empty JPEG picture");
        checkPicture(*picture);
    }
    return 0;
}
