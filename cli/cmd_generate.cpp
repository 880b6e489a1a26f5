#include "cli/commands.h"

namespace tessivane::cli {

void addGenerateCommand(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("generate", "not built yet");
    cmd->callback([&status] { status = 1; });
}

}  // namespace tessivane::cli
