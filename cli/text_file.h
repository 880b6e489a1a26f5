// The text of a file named on the command line (--symbols-file, --text-file), read whole and
// bounded, with the reason it cannot be read in the program's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessivane::cli {

struct TextFile {
    std::optional<std::string> text;
    std::string error;  // without the path: "no such file", "not a regular file", ...
};

// `limit` names the bound in the message of a larger file: "at most 1 MiB".
TextFile readTextFile(const std::string& path, std::uint64_t maxBytes, const std::string& limit);

}  // namespace tessivane::cli
