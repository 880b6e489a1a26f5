// The reads and writes of a streaming decode and nothing else, as the floor `decode` is measured
// against: reads IN to its end a block at a time and writes SIZE bytes (the input's bytes over
// and over) to a temporary file beside OUT, flushed to the disk and renamed over OUT, as the safe
// writer does, the disk started on every 8 MiB as it is written (as decode's PPM writer does).
//   io_only IN OUT SIZE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: io_only IN OUT SIZE\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const std::string temporary = std::string(argv[2]) + ".io-only-tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) {
        std::perror("io_only");
        return 1;
    }
    unsigned long long left = std::strtoull(argv[3], nullptr, 10);
    std::vector<char> block(1 << 20);
    // Output leaves as fast as input arrives, three bytes out per input byte at most.
    bool inputDone = false;
    unsigned long long written = 0, handedOn = 0;
    while (!inputDone || left > 0) {
        ssize_t got = 0;
        if (!inputDone) {
            got = ::read(in, block.data(), block.size());
            if (got < 0) return 1;
            inputDone = got == 0;
        }
        for (int i = 0; i < 3 && left > 0; ++i) {
            const auto n =
                static_cast<std::size_t>(std::min<unsigned long long>(left, block.size()));
            if (::write(out, block.data(), n) != static_cast<ssize_t>(n)) return 1;
            left -= n;
            written += n;
            if (written - handedOn >= (8u << 20)) {
                ::sync_file_range(out, static_cast<off64_t>(handedOn),
                                  static_cast<off64_t>(written - handedOn), SYNC_FILE_RANGE_WRITE);
                handedOn = written;
            }
        }
    }
    if (::fsync(out) != 0 || ::close(out) != 0 || ::rename(temporary.c_str(), argv[2]) != 0) {
        std::perror("io_only");
        return 1;
    }
    ::close(in);
    return 0;
}
