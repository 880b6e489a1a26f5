// unpackStream on any bytes: bounded by the claimed length and the limit; and any bytes packed by
// us come back unchanged.
#include <algorithm>

#include "fuzz_support.h"
#include "help/packed_stream.h"

using namespace tessivane;
using namespace tessivane::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Claims above 1 MiB are cut to it: every large claim costs a large reservation and slows the
    // search down a hundredfold, and the limits tests cover them.
    std::vector<std::uint8_t> input(data, data + size);
    if (size >= 4) input[3] = 0, input[2] &= 0x0F;
    const std::optional<std::vector<std::uint8_t>> out = unpackStream(input);
    require(out.has_value() == (size >= 4), "nothing only for fewer than four bytes");
    if (out) {
        const std::size_t claimed = std::size_t{input[0]} | std::size_t{input[1]} << 8 |
                                    std::size_t{input[2]} << 16 | std::size_t{input[3]} << 24;
        require(out->size() <= std::min(claimed, kMaxUnpackedLength), "more than was claimed");
    }

    if (size <= 4096) {
        const int level = size > 0 ? data[0] % 10 : 9;
        const std::vector<std::uint8_t> packed = packStream(bytes(data, size), level);
        require(packed.size() >= 4, "packing gave no length");
        const std::optional<std::vector<std::uint8_t>> back = unpackStream(packed);
        require(back && std::equal(back->begin(), back->end(), data, data + size) &&
                    back->size() == size,
                "a packed stream does not unpack to its bytes");
    }
    return 0;
}
