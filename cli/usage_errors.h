// Bad usage told in Tessivane's own words: the argument parser's messages are English of its
// own ("The following argument was not expected: ..."), so each kind is said again here.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace tessivane::cli {

// An argument as a message echoes it: control characters escaped (shownName) and, beyond
// kShownArgumentLength characters, cut with its full length said, so a 100 KB argument gives a
// one-line message.
inline constexpr std::size_t kShownArgumentLength = 60;
std::string shownArgument(std::string_view argument);

// What is wrong with the command line, without the "tessivane-cli COMMAND: " before it and the
// hint to --help after it. `command` is the command whose options were being read (or the app).
std::string usageMessage(const CLI::ParseError& error, const CLI::App& command);

}  // namespace tessivane::cli
