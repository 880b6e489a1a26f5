// BMP files, and the same bytes taken as an icon's bitmap (a DIB without the file header).
#include "fuzz_support.h"
#include "image/bmp_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::optional<RasterImage> picture = decodeBmp(bytes(data, size))) {
        checkPicture(*picture);
    }
    // Past the 14-byte file header a BMP file is a DIB, which is what icons hold.
    const std::span<const std::uint8_t> dib =
        size > 14 ? bytes(data + 14, size - 14) : bytes(data, size);
    for (const auto& span : {bytes(data, size), dib}) {
        if (const std::optional<IconBitmap> icon = decodeIconDib(span)) {
            checkPicture(icon->image);
            require(icon->alpha.size() == static_cast<std::size_t>(icon->image.width()) *
                                              static_cast<std::size_t>(icon->image.height()),
                    "icon alpha not one byte per pixel");
        }
    }
    return 0;
}
