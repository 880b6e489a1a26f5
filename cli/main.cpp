// tessivane-cli: the font engine without a window, for scripts and for machines with no display.
#include <cstdio>
#include <exception>

#include "cli/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Tessivane: turns a strip of drawn glyphs in a PCX picture into an Elecbyte FNT font.",
                 "tessivane-cli"};
    app.set_version_flag("--version", "tessivane-cli " TESSIVANE_VERSION);
    app.require_subcommand(1, 1);
    int status = 0;
    tessivane::cli::addGenerateCommand(app, status);
    tessivane::cli::addScanCommand(app, status);
    tessivane::cli::addDecodeCommand(app, status);
    tessivane::cli::addInspectCommand(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tessivane-cli: %s (see tessivane-cli --help)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivane-cli: %s\n", e.what());
        return 1;
    }
    return status;
}
