#include "cli/commands.h"

namespace tessivane::cli {

void addInspectCommand(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("inspect", "not built yet");
    cmd->callback([&status] { status = 1; });
}

}  // namespace tessivane::cli
