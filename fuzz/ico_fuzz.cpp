// Icons: bitmap and PNG entries, the largest drawn onto a square white picture.
#include "fuzz_support.h"
#include "image/ico_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::optional<RasterImage> picture = decodeIco(bytes(data, size))) {
        require(picture->pixelFormat() == PixelFormat::screen, "icon not in the screen format");
        require(picture->width() == picture->height(), "icon picture not square");
        checkPicture(*picture);
    }
    return 0;
}
