#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/inspect_output.h"
#include "cli/text_file.h"
#include "cli/usage_errors.h"
#include "fontgen/code_page.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/font_format.h"

namespace tessivane::cli {
namespace {

struct InspectOptions {
    std::string font;
    bool json = false;
    std::string codePage{kDefaultCodePage};
};

int inspect(const InspectOptions& o, Console& console) {
    if (!decodeSymbol('A', o.codePage)) {
        console.err << "tessivane-cli inspect: Unknown code page \"" << shownArgument(o.codePage)
                    << "\".\n";
        return 1;
    }
    if (isFntV2Path(o.font)) {
        const FntV2FileRead v2 = inspectFontV2File(o.font);
        if (!v2.report) {
            console.err << "tessivane-cli inspect: " << displayText(v2.error) << '\n';
            return 1;
        }
        if (o.json) {
            printReportV2Json(console.out, o.font, *v2.report);
        } else {
            printReportV2(console.out, o.font, *v2.report);
        }
        return v2.report->readable() ? 0 : 1;
    }
    const auto start = std::chrono::steady_clock::now();
    FntFileRead read;
    if (o.font == "-") {
        FontFileBytes file = readFontInput(o.font, console, "inspect");
        if (file.bytes)
            read.report = readFnt(*file.bytes, o.codePage);
        else
            read.error = std::move(file.error);
    } else {
        read = readFntFile(o.font, o.codePage);
    }
    if (!read.report) {
        console.err << "tessivane-cli inspect: " << displayText(read.error) << '\n';
        return 1;
    }
    console.verbose("inspect", "read and checked " + displayText(inputName(o.font)) + " in " +
                                   elapsedSince(start));
    if (o.json) {
        printReportJson(console.out, inputName(o.font), *read.report);
    } else {
        printReport(console.out, inputName(o.font), *read.report);
    }
    return read.report->readable() ? 0 : 1;
}

}  // namespace

void addInspectCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "inspect",
        "Show an FNT font's header, [Def] values and map as the engines read them, and what they "
        "will do wrong with it.");
    auto o = std::make_shared<InspectOptions>();
    cmd->add_option("FONT", o->font, "the .fnt file; - reads it from standard input")
        ->required()
        ->type_name("FONT.fnt");
    cmd->add_flag("--json", o->json, "print the report as JSON");
    cmd->add_option("--codepage", o->codePage, "8-bit code page in which to name the symbols")
        ->capture_default_str()
        ->type_name("NAME");
    cmd->footer("Exit status 0 when the font is readable (warnings allowed), 1 when it is not.");
    cmd->callback([o, &status, &console] { status = inspect(*o, console); });
}

}  // namespace tessivane::cli
