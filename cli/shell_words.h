// Words for a POSIX shell, so that a printed command runs as printed, copied or through sh -c.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane::cli {

// `word` as one shell word, on one line and fit to print: quoted where the shell would otherwise
// read it differently, and with control characters, invisible ones and bytes that are not UTF-8
// written as "$(printf '\ooo')". None for a zero byte or a line feed, which no such word carries
// (an argument cannot hold the one, and the shell drops a trailing other from "$(...)").
std::optional<std::string> shellWord(std::string_view word);

// The words joined by spaces; none when one of them cannot be written.
std::optional<std::string> shellCommand(const std::vector<std::string>& words);

}  // namespace tessivane::cli
