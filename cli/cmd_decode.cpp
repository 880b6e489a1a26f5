#include "cli/commands.h"

namespace tessivane::cli {

void addDecodeCommand(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("decode", "not built yet");
    cmd->callback([&status] { status = 1; });
}

}  // namespace tessivane::cli
