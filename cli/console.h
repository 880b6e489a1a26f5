// Where a command reads its answers and writes its output; the real terminal in main(), string
// streams and an injected file system in tests.
#pragma once

#include <iosfwd>
#include <memory>

namespace tessivane {
class FileSystem;
}

namespace tessivane::cli {

struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool interactive = false;                // `in` is a terminal a person answers on
    std::shared_ptr<FileSystem> fileSystem;  // none: the real file system
};

// The whole command line: parses `args` (args[0] is the program name) and runs the command.
// Returns the exit status: 0 done, 1 failed or declined, 2 bad usage.
int runCli(int argc, const char* const* argv, Console& console);

}  // namespace tessivane::cli
