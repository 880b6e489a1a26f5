#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "base/system_message.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/shell_words.h"
#include "fontgen/font_extract.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

struct ExtractOptions {
    std::string font;
    std::string image;
    std::string symbolsFile;
};

int extract(const ExtractOptions& o, Console& console) {
    const auto say = [&](const std::string& message) {
        console.err << "tessivane-cli extract: " << cutLongWords(displayText(message)) << '\n';
        return 1;
    };
    const bool toFile = !o.symbolsFile.empty();
    for (const std::string* path : {&o.font, &o.image, &o.symbolsFile}) {
        if (path->find('\n') != std::string::npos)
            return say(*path +
                       " holds a line feed, which the command printed on one line "
                       "cannot carry");
    }
    if (isSameFile(o.image, o.font)) {
        return say("--image " + o.image + " is the font itself; name another file");
    }
    if (toFile && isSameFile(o.symbolsFile, o.font)) {
        return say("--symbols-file " + o.symbolsFile + " is the font itself; name another file");
    }
    if (toFile && isSameFile(o.symbolsFile, o.image)) {
        return say("--symbols-file " + o.symbolsFile + " is the strip's file; name another one");
    }
    if (pictureExtension(o.image) != ".pcx") {
        return say(o.image + ": extract writes the strip as PCX; name it .pcx");
    }

    const FontExtraction extraction = extractFontFile(o.font);
    if (!extraction.font) return say(extraction.error);
    const ExtractedFont& font = *extraction.font;

    if (!toFile && font.symbols.find('\0') != std::string::npos) {
        return say(o.font +
                   ": the symbol 0x00 cannot be given on a command line; name a "
                   "--symbols-file to write the symbols to");
    }
    const std::optional<std::string> command =
        shellCommand(generateArguments(font, o.image, o.font, o.symbolsFile));
    if (!command) return say("the generate command cannot be written for a shell");
    const std::optional<std::vector<std::uint8_t>> strip = encodePcx(font.strip);
    if (!strip) return say(o.image + ": the strip cannot be written as PCX");

    // The strip and the symbols file belong together: both are written, or neither is.
    const std::string text = symbolsText(font.symbols).utf8 + "\n";
    const auto* textBytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto bytesOf = [](std::span<const std::uint8_t> bytes) {
        return [bytes](OutputStream& out) -> std::string {
            const int error = out.put(bytes);
            return error != 0 ? systemMessage(error) : std::string();
        };
    };
    std::vector<OutputFile> files{{o.image, bytesOf(*strip)}};
    if (toFile) files.push_back({o.symbolsFile, bytesOf({textBytes, text.size()})});
    if (const AtomicWriteResult written = writeFileSet(files, writeOptions(console, "extract"));
        !written) {
        return say(written.path + ": cannot be written: " + written.reason +
                   (toFile ? " (neither file was written)" : ""));
    }
    for (const std::string& note : font.notes)
        console.err << "tessivane-cli extract: note: " << note << '\n';
    console.out << "tessivane-cli " << *command << '\n';
    return 0;
}

}  // namespace

void addExtractCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "extract",
        "Turn a font back into a strip picture, and print the generate command that makes the "
        "font again from it.");
    auto o = std::make_shared<ExtractOptions>();
    cmd->add_option("FONT", o->font, "the .fnt file")->required()->type_name("FONT.fnt");
    cmd->add_option("-o,--output,--image", o->image,
                    "the strip to write: every glyph in map order, each followed by one column of "
                    "a split colour no glyph uses")
        ->required()
        ->type_name("OUT.pcx");
    cmd->add_option("--symbols-file", o->symbolsFile,
                    "write the symbols to this file (UTF-8, one line) and let the command read "
                    "them from it, instead of giving them on the command line")
        ->type_name("PATH");
    cmd->footer(
        "The last line on standard output is the generate command, for a POSIX shell; its "
        "--output is the font, so running it writes the font again. Glyphs stand where the "
        "engine cuts them; a Type = Fixed font's on its grid.");
    cmd->callback([o, &status, &console] { status = extract(*o, console); });
}

}  // namespace tessivane::cli
