/*
 * Reads a whole input into memory, from a path or, when the name is "-", from the console's
 * standard input. The size bound is passed down to the reader, so an input that is too large ends
 * as an error. Text and fonts choose their source the same way, but a font from standard input is
 * also checked for a format that cannot come through a pipe.
 */
#include "cli/text_file.h"

#include <cerrno>
#include <chrono>

#include "base/file_read.h"
#include "fontgen/font_format.h"

namespace tessivane::cli {

TextFile readTextFile(const std::string& path, std::uint64_t maxBytes, const std::string& limit,
                      Console& console) {
    if (path == "-") {
        InputBytes input = console.readInput(maxBytes, "larger than it may be (" + limit + ")");
        if (!input.bytes) return {std::nullopt, input.error};
        return {std::string(input.bytes->begin(), input.bytes->end()), {}};
    }
    FileBytes file = readBounded(path, maxBytes);
    if (file) return {std::string(file.bytes.begin(), file.bytes.end()), {}};
    // A file standing where a directory should be (ENOTDIR) counts as a missing file; codes not
    // listed here keep the reader's own message.
    const std::string why = file.error == ENOENT || file.error == ENOTDIR  ? "no such file"
                            : file.error == EISDIR || file.error == ENODEV ? "not a regular file"
                            : file.error == EFBIG ? "larger than it may be (" + limit + ")"
                                                  : file.message;
    return {std::nullopt, why};
}

FontFileBytes readFontInput(const std::string& path, Console& console, const std::string& command) {
    // Taken before the source is chosen, so the reported time includes waiting for a pipe.
    const auto start = std::chrono::steady_clock::now();
    FontFileBytes font;
    if (path == "-") {
        InputBytes input =
            console.readInput(kMaxFontFileBytes, "larger than any font (at most 1 GiB)", command);
        if (!input.bytes) {
            font.error = "standard input: " + input.error;
            return font;
        }
        // A .def names its sprite file beside it, which a pipe has no place for.
        if (looksLikeFntV2Def(std::string_view(reinterpret_cast<const char*>(input.bytes->data()),
                                               input.bytes->size()))) {
            font.error =
                "standard input: it holds the .def of an FNT v2 font, whose sprite file is a file "
                "of its own; name the .def file instead of -";
            return font;
        }
        font.bytes = std::move(input.bytes);
    } else {
        font = readFontFile(path);
    }
    // A failed read gets no timing line; its error goes back to the caller instead.
    if (font.bytes)
        console.verbose(command, "read " + inputName(path) + ": " + byteCount(font.bytes->size()) +
                                     " in " + elapsedSince(start));
    return font;
}

}  // namespace tessivane::cli
