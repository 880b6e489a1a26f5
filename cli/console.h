// Where a command reads its answers and writes its output; the real terminal in main(), string
// streams and an injected file system in tests. Every command's warnings, notes and step reports
// go through it, so that --quiet and --verbose are decided in one place.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {
class FileSystem;
}

namespace tessivane::cli {

enum class Verbosity { quiet, normal, verbose };

// What standard input held when a command was given "-" for a file.
struct InputBytes {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string error;  // without the name: "larger than any font (at most 1 GiB)"
};

struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool interactive = false;                // `in` is a terminal a person answers on
    std::shared_ptr<FileSystem> fileSystem;  // none: the real file system
    bool outIsTerminal = false;              // binary data is not written there
    bool errIsTerminal = false;              // where long work shows its progress
    Verbosity verbosity = Verbosity::normal;
    // The errno value of the write that failed on `out`, where it is known (main's standard
    // output); 0: not known.
    std::function<int()> outError{};
    // The format named by --format, for a picture on standard input whose content does not tell
    // it: "png", "pcx", ...; empty: none named.
    std::string pictureFormat{};
    // Set once standard input has been read as a file: it holds nothing more.
    bool inputTaken = false;
    // Set while `out` carries a file's bytes: every other line then goes to `err`.
    bool outCarriesData = false;

    // "tessivane-cli COMMAND: MESSAGE", always: what failed, or why a command was refused.
    void error(std::string_view command, std::string_view message);
    // "tessivane-cli COMMAND: warning: MESSAGE", unless quiet.
    void warn(std::string_view command, std::string_view message);
    // "tessivane-cli COMMAND: note: MESSAGE" and other lines a command tells besides its result,
    // unless quiet: `line` whole, on stderr.
    void note(std::string_view line);
    // A line of the command's report, on stdout unless stdout carries data; unless quiet.
    void info(std::string_view line);
    // What a step did, with --verbose only: "tessivane-cli COMMAND: MESSAGE" on stderr.
    void verbose(std::string_view command, std::string_view message);
    bool isVerbose() const { return verbosity == Verbosity::verbose; }

    // The progress line of long work, on a terminal only: "tessivane-cli COMMAND: TEXT" written
    // over itself; clearProgress takes it away. Updates come at most a few times a second.
    void progress(std::string_view command, std::string_view text);
    void clearProgress();
    bool showsProgress() const { return errIsTerminal && verbosity != Verbosity::quiet; }

    // Refuses a terminal on standard output for binary data, with the command's message; false
    // after saying why.
    bool mayWriteData(std::string_view command);
    // The bytes of a file written to `out`: empty when they all went, else the reason.
    std::string writeData(std::span<const std::uint8_t> bytes);
    // The same as an errno value, 0 when they all went (EIO where the reason is not known).
    int writeDataError(std::span<const std::uint8_t> bytes);

    // Standard input read to its end, at most `maxBytes`; once only, and never from a terminal.
    // `limit` names the bound for a larger input: "larger than any font (at most 1 GiB)".
    InputBytes readInput(std::uint64_t maxBytes, std::string_view limit,
                         std::string_view command = {});

    std::chrono::steady_clock::time_point progressShown{};
    bool progressOn = false;
    std::size_t progressWidth = 0;  // characters of the line shown
};

// "standard input" for "-", else the path: how a message names a file.
std::string inputName(const std::string& path);

// The file a path names, for telling whether an output is the command's own input: standard
// input's file for "-" (a shell's "< picture.pcx"), so that it is not written over either.
std::string comparedInput(const std::string& path);

// Every file the font at `path` is read from, each as comparedInput gives it: the font itself,
// and for an FNT v2 .def each place the engine looks for its sprite file, so that no output is
// written over any of them.
std::vector<std::string> fontInputFiles(const std::string& path);

// "4.2 ms", "1.3 s": how verbose lines give a step's time since `start`.
std::string elapsedSince(std::chrono::steady_clock::time_point start);
// "1234 bytes", "56.7 KiB", "3.4 MiB".
std::string byteCount(std::uint64_t bytes);

// The whole command line: parses `args` (args[0] is the program name) and runs the command.
// Returns the exit status: 0 done, 1 failed or declined, 2 bad usage.
int runCli(int argc, const char* const* argv, Console& console);

}  // namespace tessivane::cli
