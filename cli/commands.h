// The subcommands of tessivane-cli. Each adds itself to the app; its callback stores the exit
// status (0 done, 1 failed or declined, 2 bad usage) in `status`.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/console.h"

namespace tessivane::cli {

void addGenerateCommand(CLI::App& app, int& status, Console& console);
void addScanCommand(CLI::App& app, int& status, Console& console);
void addDecodeCommand(CLI::App& app, int& status, Console& console);
void addInspectCommand(CLI::App& app, int& status, Console& console);
void addRenderCommand(CLI::App& app, int& status, Console& console);
void addConvertCommand(CLI::App& app, int& status, Console& console);
void addExtractCommand(CLI::App& app, int& status, Console& console);
void addRasterizeCommand(CLI::App& app, int& status, Console& console);

}  // namespace tessivane::cli
