// PCX: the span decoder and the stream reader must agree, and a failed stream load must put the
// position back.
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "image/pcx_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A header within the limits but claiming a huge picture only makes every run slow (the
    // picture is zeroed whatever the data holds); the limits tests cover those. Claims beyond the
    // limits stay in, to keep their checks fuzzed.
    if (size >= 128) {
        const std::int64_t w = std::int64_t{data[8] | data[9] << 8} - (data[4] | data[5] << 8) + 1;
        const std::int64_t h =
            std::int64_t{data[10] | data[11] << 8} - (data[6] | data[7] << 8) + 1;
        const std::int64_t line = std::int64_t{data[66] | data[67] << 8} * data[65];
        if (w <= RasterImage::kMaxSide && h <= RasterImage::kMaxSide &&
            (w * h > (1 << 20) || line * h > (1 << 22)))
            return 0;
    }
    const std::optional<RasterImage> picture = decodePcx(bytes(data, size));
    if (picture) {
        require(!picture->empty(), "an empty PCX picture");
        const PixelFormat f = picture->pixelFormat();
        require(f != PixelFormat::screen, "a PCX picture in the screen format");
        checkPicture(*picture);
    }

    // The stream reader starts after a few bytes of something else, as inside a font file.
    const std::string prefix = "xyz";
    std::istringstream in(prefix + std::string(reinterpret_cast<const char*>(data), size));
    in.seekg(static_cast<std::streamoff>(prefix.size()));
    PcxReader reader;
    const bool loaded = reader.loadFromStream(in);
    require(loaded == picture.has_value(), "stream and span readers disagree");
    require(loaded == reader.image().has_value(), "load result and image disagree");
    if (loaded) {
        require(*reader.image() == *picture, "stream and span readers decode differently");
    } else {
        require(in.good() && in.tellg() == std::streampos(3), "failed load moved the stream");
    }
    return 0;
}
