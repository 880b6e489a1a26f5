#include <exception>
#include <new>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/inspect_output.h"
#include "cli/usage_errors.h"
#include "version.h"

namespace tessivane::cli {

int runCli(int argc, const char* const* argv, Console& console) {
    CLI::App app{
        "Tessivane: turns a strip of drawn glyphs in a PCX picture into an Elecbyte FNT "
        "font, the font format of the M.U.G.E.N. engine.",
        "tessivane-cli"};
    app.set_version_flag("--version", std::string("tessivane-cli ") + kVersion);
    // At most one; none is reported after parsing, so that a stray word is named first.
    app.require_subcommand(0, 1);
    const std::string footer =
        "Exit status: 0 done, 1 failed or declined, 2 bad usage.\n"
        "Run 'tessivane-cli COMMAND --help' for the options of a command.";
    app.footer(footer);
    // Before or after the command's name: the parent's options fall through to it.
    app.fallthrough();
    auto* quiet = app.add_flag_function(
        "-q,--quiet", [&console](std::int64_t) { console.verbosity = Verbosity::quiet; },
        "no warnings, notes or reports: only the results and errors");
    app.add_flag_function(
           "-v,--verbose", [&console](std::int64_t) { console.verbosity = Verbosity::verbose; },
           "say what each step did, with sizes and times, on stderr")
        ->excludes(quiet);
    int status = 0;
    // The command being read or run, for the start of a message: "tessivane-cli generate".
    const auto speaker = [&app] {
        const auto commands = app.get_subcommands();
        return "tessivane-cli" + (commands.empty() ? "" : " " + commands.back()->get_name());
    };
    addGenerateCommand(app, status, console);
    addScanCommand(app, status, console);
    addDecodeCommand(app, status, console);
    addInspectCommand(app, status, console);
    addRenderCommand(app, status, console);
    addConvertCommand(app, status, console);
    addExtractCommand(app, status, console);
    addRasterizeCommand(app, status, console);
    // Each command copied the footer when it was added; the examples are for this help only, and
    // for the manual page made from it.
    app.footer(footer +
               "\n\nExamples:\n"
               "  tessivane-cli generate --image digits.pcx --symbols 0123456789 \\\n"
               "      --split-color '#FF00FF' --output digits.fnt\n"
               "  tessivane-cli scan digits.pcx --symbols 0123456789 --split-color pixel:0,0\n"
               "  tessivane-cli decode digits.pcx --output digits.png\n"
               "  tessivane-cli convert digits.pcx ready.pcx --split-color '#FF00FF'\n"
               "  tessivane-cli inspect digits.fnt --json\n"
               "  tessivane-cli render digits.fnt --text 2025 --output year.png --scale 2\n"
               "  tessivane-cli extract digits.fnt --image digits-strip.pcx\n"
               "  tessivane-cli rasterize 'DejaVu Sans' --pixel-size 12 --symbols 0123456789 \\\n"
               "      --output digits.pcx");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, console.out, console.err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, console.out, console.err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, console.out, console.err);
    } catch (const CLI::ParseError& e) {
        const auto commands = app.get_subcommands();
        const CLI::App& reading = commands.empty() ? app : *commands.back();
        console.err << speaker() << ": " << usageMessage(e, reading) << " (see " << speaker()
                    << " --help)\n";
        return 2;
    } catch (const std::bad_alloc&) {
        // Every reader bounds what it holds, so this is a machine short of memory (or a limit
        // set on it) meeting a large picture or font.
        console.err << speaker()
                    << ": there is not enough memory to finish (the system refused more)\n";
        return 1;
    } catch (const std::exception& e) {
        console.err << speaker() << ": " << cutLongWords(e.what()) << '\n';
        return 1;
    }
    if (app.get_subcommands().empty()) {
        std::string names;
        const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
        for (std::size_t i = 0; i < commands.size(); ++i)
            names += (i == 0                     ? ""
                      : i + 1 == commands.size() ? " or "
                                                 : ", ") +
                     commands[i]->get_name();
        console.err << "tessivane-cli: a command is required: " << names
                    << " (see tessivane-cli --help)\n";
        return 2;
    }
    return status;
}

}  // namespace tessivane::cli
