// The files named on the command line that are read whole and bounded (--symbols-file,
// --text-file, a font), with the reason one cannot be read in the program's words. "-" reads
// standard input, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/console.h"
#include "fontgen/fnt_v1/engine_model.h"

namespace tessivane::cli {

struct TextFile {
    std::optional<std::string> text;
    std::string error;  // without the path: "no such file", "not a regular file", ...
};

// `limit` names the bound in the message of a larger file: "at most 1 MiB".
TextFile readTextFile(const std::string& path, std::uint64_t maxBytes, const std::string& limit,
                      Console& console);

// The bytes of a font file (readFontFile), or of standard input for "-"; the error names it:
// "standard input: larger than any font (at most 1 GiB)".
FontFileBytes readFontInput(const std::string& path, Console& console, const std::string& command);

}  // namespace tessivane::cli
