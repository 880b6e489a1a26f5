// BMP files, and the same bytes taken as an icon's bitmap (a DIB without the file header).
#include "base/byte_fields.h"
#include "fuzz_support.h"
#include "image/bmp_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

namespace {

// Run-length data may stop early and leave the rest of the picture zero, so a small file can ask
// for a huge picture within the limits: that only makes runs slow (the limits tests cover it).
bool hugeRunLengthClaim(std::span<const std::uint8_t> file) {
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || readLe32(file, 14) < 40)
        return false;
    const std::uint32_t compression = readLe32(file, 30);
    const std::int64_t width = readLeI32(file, 18);
    const std::int64_t height = readLeI32(file, 22);
    return (compression == 1 || compression == 2) &&
           width * (height < 0 ? -height : height) > (1 << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (hugeRunLengthClaim(bytes(data, size))) return 0;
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
