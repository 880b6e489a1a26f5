// How the commands write their files: the one way of base/file_output.h, on the console's file
// system, asking about a write-protected file where a person answers on the terminal.
#pragma once

#include <string>

#include "base/file_output.h"
#include "cli/console.h"

namespace tessivane::cli {

// The options for a write by `command` ("decode"): the console's file system, and on a terminal
// the question "Replace it? [y/N]" before a write-protected file is replaced; elsewhere such a
// file is refused.
WriteOptions writeOptions(Console& console, const std::string& command);

}  // namespace tessivane::cli
