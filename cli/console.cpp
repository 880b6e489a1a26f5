/*
 * Routes what commands say to the right stream at the chosen verbosity, and moves raw bytes
 * through standard input and output. Messages share the terminal with a progress line that has no
 * line end, so the message methods take that line away before they print. Reading standard input
 * marks it as taken, and a second read is refused. The free functions at the end name inputs, list
 * the files a font may be read from, and format times and sizes for reports.
 */
#include "cli/console.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <istream>
#include <ostream>

#include "base/system_message.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/def_file.h"
#include "fontgen/font_format.h"

namespace tessivane::cli {
namespace {

constexpr char kWho[] = "tessivane-cli";

// A terminal redraws a line only so often; more is noise on a slow link.
constexpr std::chrono::milliseconds kProgressInterval{100};

}  // namespace

// Does not look at the verbosity, so failures show even with --quiet. An empty command leaves out
// the space as well: "tessivane-cli: MESSAGE".
void Console::error(std::string_view command, std::string_view message) {
    clearProgress();
    err << kWho << (command.empty() ? "" : " ") << command << ": " << message << '\n';
}

void Console::warn(std::string_view command, std::string_view message) {
    if (verbosity == Verbosity::quiet) return;
    clearProgress();
    err << kWho << (command.empty() ? "" : " ") << command << ": warning: " << message << '\n';
}

void Console::note(std::string_view line) {
    if (verbosity == Verbosity::quiet) return;
    clearProgress();
    err << line << '\n';
}

// With `outCarriesData` set the line moves to stderr, since on stdout it would corrupt the file
// being written there.
void Console::info(std::string_view line) {
    if (verbosity == Verbosity::quiet) return;
    clearProgress();
    (outCarriesData ? err : out) << line << '\n';
}

void Console::verbose(std::string_view command, std::string_view message) {
    if (verbosity != Verbosity::verbose) return;
    clearProgress();
    err << kWho << (command.empty() ? "" : " ") << command << ": " << message << '\n';
}

void Console::progress(std::string_view command, std::string_view text) {
    if (!showsProgress()) return;
    const auto now = std::chrono::steady_clock::now();
    // An update that comes too soon is dropped, not kept for later, so the last text may never be
    // shown. The first one after clearProgress() appears at once, because `progressOn` is false
    // then.
    if (progressOn && now - progressShown < kProgressInterval) return;
    progressShown = now;
    progressOn = true;
    // Back to the line's start and over the old text, spaces after a shorter one: no terminal
    // codes, so that any terminal shows it right.
    std::string line = std::string(kWho) + (command.empty() ? "" : " ") + std::string(command) +
                       ": " + std::string(text);
    const std::size_t shown = line.size();
    // After a line of 40 characters, one of 34 gets 6 spaces to cover the old end. The width kept
    // is 34, without the padding, as those 6 places are already blank.
    if (shown < progressWidth) line.append(progressWidth - shown, ' ');
    progressWidth = shown;
    err << '\r' << line;
    // There is no line end to push the text out, so it is flushed by hand.
    err.flush();
}

void Console::clearProgress() {
    if (!progressOn) return;
    progressOn = false;
    err << '\r' << std::string(progressWidth, ' ') << '\r';
    progressWidth = 0;
    err.flush();
}

bool Console::mayWriteData(std::string_view command) {
    if (!outIsTerminal) return true;
    err << kWho << ' ' << command
        << ": standard output is a terminal; redirect it to a file or a pipe, or name an "
           "output file\n";
    return false;
}

// The flush brings out a failure that buffering would hide until later. The stream's state is
// sticky, so a write that failed earlier is reported here too.
int Console::writeDataError(std::span<const std::uint8_t> bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (out) return 0;
    const int error = outError ? outError() : 0;
    return error != 0 ? error : EIO;
}

std::string Console::writeData(std::span<const std::uint8_t> bytes) {
    const int error = writeDataError(bytes);
    if (error == 0) return {};
    return outError && outError() != 0 ? systemMessage(error) : std::string("it cannot be written");
}

InputBytes Console::readInput(std::uint64_t maxBytes, std::string_view limit,
                              std::string_view command) {
    InputBytes input;
    if (inputTaken) {
        input.error = "it was read already; only one input can be standard input";
        return input;
    }
    if (interactive) {
        input.error = "it is a terminal; pipe the file into it, or name the file";
        return input;
    }
    // Set before the first read, so even a failed read uses up the input. The refusal of a
    // terminal above leaves it unset.
    inputTaken = true;
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kPiece = 1 << 16;
    std::streambuf* source = in.rdbuf();
    for (;;) {
        // With a bound of 10 the first room is 11. If 11 bytes arrive the room falls to 0 and the
        // loop ends, and the size check below reports the limit.
        const std::size_t at = bytes.size();
        // One byte beyond the bound tells a larger input without holding it.
        const std::uint64_t room = maxBytes + 1 - at;
        if (room == 0) break;
        bytes.resize(at + static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, room)));
        // The stream tells only that it ended; errno, set by the read beneath, tells why when
        // that was a failure (standard input opened on a folder: EISDIR).
        errno = 0;
        std::streamsize got = 0;
        try {
            if (source)
                got = source->sgetn(reinterpret_cast<char*>(bytes.data() + at),
                                    static_cast<std::streamsize>(bytes.size() - at));
        } catch (const std::exception&) {
            // The file buffer throws on a failed read, in its own words; the system's are ours.
            got = -1;
        }
        // Sorts out three cases: an errno that was set is taken as it is, a plain end gives 0, and
        // an exception without errno becomes EIO.
        const int error = errno != 0 || got >= 0 ? errno : EIO;
        // Cuts the buffer back to what arrived: at 65,536 with 100 bytes read it becomes 65,636.
        // Without this the unused zeros would count as input.
        bytes.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got <= 0 && error != 0 && error != EINTR) {
            input.error = systemMessage(error);
            return input;
        }
        if (got <= 0) break;
        // Shown only beyond 4 MiB, so short inputs cause no flicker.
        if (bytes.size() > (1u << 22)) progress(command, byteCount(bytes.size()) + " read");
    }
    clearProgress();
    if (bytes.size() > maxBytes) {
        input.error = std::string(limit);
        return input;
    }
    input.bytes = std::move(bytes);
    return input;
}

std::string inputName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::string comparedInput(const std::string& path) {
    // On Linux this path leads to whatever file is open as standard input, so it can be compared
    // like a named one.
    return path == "-" ? "/proc/self/fd/0" : path;
}

// The font is always first, and render() depends on that. A .def that cannot be read or names no
// sprite file gives just the font; no error is raised here.
std::vector<std::string> fontInputFiles(const std::string& path) {
    std::vector<std::string> files{comparedInput(path)};
    if (path == "-" || !isFntV2Path(path)) return files;
    const FontFileBytes def = readFontFile(path);
    if (!def.bytes) return files;
    const FontDef parsed = readFontDef(
        std::string_view(reinterpret_cast<const char*>(def.bytes->data()), def.bytes->size()));
    if (parsed.file.empty()) return files;
    for (std::string& sff : sffSearchPaths(path, parsed.file)) files.push_back(std::move(sff));
    return files;
}

// Uses the steady clock, so a change of the system time does not distort the result. 4.2 ms gives
// "4.2 ms", 1300 ms gives "1.30 s".
std::string elapsedSince(std::chrono::steady_clock::time_point start) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char text[32];
    if (ms < 1000)
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    else
        std::snprintf(text, sizeof text, "%.2f s", ms / 1000);
    return text;
}

// Each unit is kept up to ten of the next: 10,239 prints as "10239 bytes", 10,240 as "10.0 KiB",
// and 5 MiB still as "5120.0 KiB".
std::string byteCount(std::uint64_t bytes) {
    char text[32];
    if (bytes < 10 * 1024)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 10 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
    return text;
}

}  // namespace tessivane::cli
