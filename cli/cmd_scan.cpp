#include "cli/commands.h"

namespace tessivane::cli {

void addScanCommand(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("scan", "not built yet");
    cmd->callback([&status] { status = 1; });
}

}  // namespace tessivane::cli
