// pack_stream: packs a file as a PackedStream at maximum compression.
//   pack_stream <input> <output>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "help/packed_stream.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_stream <input> <output>\n");
        // Exit status 2 means wrong usage; a failed read or write gives 1.
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pack_stream: cannot read %s\n", argv[1]);
        return 1;
    }
    // Stream buffer iterators copy raw bytes, whitespace included; the empty braces make the
    // end-of-stream iterator.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<uint8_t> packed = tessivane::packStream(bytes, 9);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed.size()));
    // Flushing pushes out buffered bytes so that a late write error still reaches the exit status;
    // a failed open ends here too.
    if (packed.empty() || !out.flush()) {
        std::fprintf(stderr, "pack_stream: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
