// The reads and writes of a streaming decode and nothing else, as the floor `decode` is measured
// against: reads IN to its end a block of 1 MiB at a time and writes SIZE bytes (the input's
// bytes over and over, at most three output blocks per input block) in 1 MiB writes.
//   io_only IN OUT SIZE   as `decode --output OUT` writes: to a new temporary file beside OUT,
//                         the disk started on every 8 MiB as it is written, then the file flushed
//                         to the disk, its permissions set, renamed over OUT and the folder synced
//   io_only IN - SIZE     as `decode --output -` writes: to standard output, nothing else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: io_only IN OUT|- SIZE\n");
        return 2;
    }
    const std::string target = argv[2];
    const bool toStdout = target == "-";
    const std::string temporary = target + ".io-only-tmp";
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int out =
        toStdout ? 1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0) {
        std::perror("io_only");
        return 1;
    }
    unsigned long long left = std::strtoull(argv[3], nullptr, 10);
    std::vector<char> block(1 << 20);
    bool inputDone = false;
    unsigned long long written = 0, handedOn = 0;
    while (!inputDone || left > 0) {
        if (!inputDone) {
            const ssize_t got = ::read(in, block.data(), block.size());
            if (got < 0) return 1;
            inputDone = got == 0;
        }
        for (int i = 0; i < 3 && left > 0; ++i) {
            const auto n =
                static_cast<std::size_t>(std::min<unsigned long long>(left, block.size()));
            if (::write(out, block.data(), n) != static_cast<ssize_t>(n)) return 1;
            left -= n;
            written += n;
            if (!toStdout && written - handedOn >= (8u << 20)) {
                ::sync_file_range(out, static_cast<off64_t>(handedOn),
                                  static_cast<off64_t>(written - handedOn), SYNC_FILE_RANGE_WRITE);
                handedOn = written;
            }
        }
    }
    ::close(in);
    if (toStdout) return 0;
    if (::fsync(out) != 0 || ::close(out) != 0 || ::chmod(temporary.c_str(), 0644) != 0 ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror("io_only");
        return 1;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
    return 0;
}
