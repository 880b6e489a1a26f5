#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "base/system_message.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/shell_words.h"
#include "cli/text_file.h"
#include "fontgen/font_extract.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

constexpr char kStdinFontName[] = "font.fnt";

struct ExtractOptions {
    std::string font;
    std::string image;
    std::string symbolsFile;
};

int extract(const ExtractOptions& o, Console& console) {
    const auto say = [&](const std::string& message) {
        console.error("extract", cutLongWords(displayText(message)));
        return 1;
    };
    const bool toFile = !o.symbolsFile.empty();
    const bool toStdout = o.image == "-";
    if (toStdout && !console.mayWriteData("extract")) return 1;
    console.outCarriesData = toStdout;
    if (o.symbolsFile == "-")
        return say("--symbols-file - : the symbols are written to a file; name one");
    for (const std::string* path : {&o.font, &o.image, &o.symbolsFile}) {
        if (path->find('\n') != std::string::npos)
            return say(*path +
                       " holds a line feed, which the command printed on one line "
                       "cannot carry");
    }
    const bool fromStdin = o.font == "-";
    if (!toStdout && isSameFile(o.image, comparedInput(o.font))) {
        return say("--image " + o.image + " is the font itself; name another file");
    }
    if (toFile && isSameFile(o.symbolsFile, comparedInput(o.font))) {
        return say("--symbols-file " + o.symbolsFile + " is the font itself; name another file");
    }
    if (toFile && !toStdout && isSameFile(o.symbolsFile, o.image)) {
        return say("--symbols-file " + o.symbolsFile + " is the strip's file; name another one");
    }
    if (!toStdout && pictureExtension(o.image) != ".pcx") {
        return say(o.image +
                   ": extract writes the strip as PCX; name it .pcx, or - for standard "
                   "output");
    }

    FontExtraction extraction;
    if (fromStdin) {
        const FontFileBytes file = readFontInput(o.font, console, "extract");
        if (!file.bytes) return say(file.error);
        const EngineFontLoad load = loadEngineFont(*file.bytes);
        if (!load.font) return say("standard input: " + fontLoadFailure(load));
        extraction = extractFont(*load.font);
        if (!extraction.font) extraction.error = "standard input: " + extraction.error;
    } else {
        extraction = extractFontFile(o.font);
    }
    if (!extraction.font) return say(extraction.error);
    const ExtractedFont& font = *extraction.font;

    if (!toFile && font.symbols.find('\0') != std::string::npos) {
        return say(o.font +
                   ": the symbol 0x00 cannot be given on a command line; name a "
                   "--symbols-file to write the symbols to");
    }
    // A font that came through a pipe has no name to be written back to.
    const std::string fontPath = fromStdin ? std::string(kStdinFontName) : o.font;
    const std::optional<std::string> command =
        shellCommand(generateArguments(font, o.image, fontPath, o.symbolsFile));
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
    std::vector<OutputFile> files;
    if (!toStdout) files.push_back({o.image, bytesOf(*strip)});
    if (toFile) files.push_back({o.symbolsFile, bytesOf({textBytes, text.size()})});
    if (!files.empty()) {
        if (const AtomicWriteResult written = writeFileSet(files, writeOptions(console, "extract"));
            !written) {
            return say(written.path + ": cannot be written: " + written.reason +
                       (files.size() > 1 ? " (neither file was written)" : ""));
        }
    }
    if (toStdout) {
        if (const std::string why = console.writeData(*strip); !why.empty())
            return say("standard output: cannot be written: " + why);
    }
    console.verbose("extract",
                    "wrote " + (toStdout ? std::string("standard output") : displayText(o.image)) +
                        ": " + byteCount(strip->size()));
    for (const std::string& note : font.notes) console.note("tessivane-cli extract: note: " + note);
    if (fromStdin)
        console.note(std::string("tessivane-cli extract: note: the font came from standard input; "
                                 "the command writes it to ") +
                     kStdinFontName);
    // The command is part of the result, which --quiet keeps; beside a strip on standard output
    // it goes to stderr.
    (toStdout ? console.err : console.out) << "tessivane-cli " << *command << '\n';
    return 0;
}

}  // namespace

void addExtractCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "extract",
        "Turn a font back into a strip picture, and print the generate command that makes the "
        "font again from it.");
    auto o = std::make_shared<ExtractOptions>();
    cmd->add_option("FONT", o->font, "the .fnt file; - reads it from standard input")
        ->required()
        ->type_name("FONT.fnt");
    cmd->add_option("-o,--output,--image", o->image,
                    "the strip to write: every glyph in map order, each followed by one column of "
                    "a split colour no glyph uses; - for standard output")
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
