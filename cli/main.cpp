// tessivane-cli: the core without a window, for scripts and for machines with no display.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <streambuf>

#include "base/file_write.h"
#include "base/system_message.h"
#include "cli/console.h"

namespace {

// Standard output that remembers why a write to it failed: a full disk must not end in exit 0,
// and its reason is the system's, not a stream's "failed".
class StandardOutput : public std::streambuf {
  public:
    StandardOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (error_ != 0) return -1;
        error_ = tessivane::writeAll(STDOUT_FILENO,
                                     {reinterpret_cast<const std::uint8_t*>(buffer_), size});
        return error_ == 0 ? 0 : -1;
    }

  private:
    char buffer_[64 * 1024];
    int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A reader that went away ends us quietly, as it ends other command-line tools, even where
    // whoever started us ignored the signal.
    ::signal(SIGPIPE, SIG_DFL);
    std::ios::sync_with_stdio(false);
    StandardOutput standardOutput;
    std::cout.rdbuf(&standardOutput);
    tessivane::cli::Console console{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1, {}};
    console.outIsTerminal = isatty(STDOUT_FILENO) == 1;
    console.errIsTerminal = isatty(STDERR_FILENO) == 1;
    console.outError = [&standardOutput] { return standardOutput.error(); };
    int status = tessivane::cli::runCli(argc, argv, console);
    std::cout.flush();
    if (const int error = standardOutput.error(); error != 0) {
        // A command that failed said why already (a file's bytes on standard output name it).
        // EPIPE only where the signal could not end us: the reader has gone, nobody to tell.
        if (status == 0 && error != EPIPE) {
            std::cerr << "tessivane-cli: standard output cannot be written: "
                      << tessivane::systemMessage(error) << '\n';
        }
        status = 1;
    }
    std::cout.rdbuf(nullptr);
    return status;
}
