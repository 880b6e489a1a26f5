#include <memory>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/inspect_output.h"
#include "fontgen/fnt_reader.h"

namespace tessivane::cli {
namespace {

struct InspectOptions {
    std::string font;
    bool json = false;
};

int inspect(const InspectOptions& o, Console& console) {
    const FntFileRead read = readFntFile(o.font);
    if (!read.report) {
        console.err << "tessivane-cli: " << read.error << '\n';
        return 1;
    }
    if (o.json) {
        printReportJson(console.out, o.font, *read.report);
    } else {
        printReport(console.out, o.font, *read.report);
    }
    return read.report->readable() ? 0 : 1;
}

}  // namespace

void addInspectCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "inspect", "Show an FNT font's header, [Def] values and map, and check what engines need.");
    auto o = std::make_shared<InspectOptions>();
    cmd->add_option("FONT", o->font, "the .fnt file")->required()->type_name("FONT.fnt");
    cmd->add_flag("--json", o->json, "print the report as JSON");
    cmd->footer("Exit status 0 when the font is readable (warnings allowed), 1 when it is not.");
    cmd->callback([o, &status, &console] { status = inspect(*o, console); });
}

}  // namespace tessivane::cli
