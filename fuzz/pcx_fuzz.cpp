// PCX: the span decoder and the stream reader must agree, and a failed stream load must put the
// position back.
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "image/pcx_reader.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
