/*
 * Turns a font back into its strip picture and prints the generate command line that makes the
 * font again from it. The callback registered at the end hands the parsed options to extract,
 * which checks the names and paths and then lets the reader for FNT v1 or for FNT v2 do the work.
 * Both readers return the same ExtractedStrip, or nothing once they have said why. The command is
 * built before any output is written, so a failure there leaves no files behind. Files go out
 * first, then a strip for standard output, then the notes, and the command comes last.
 */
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
#include "fontgen/fnt_v2/font_extract_v2.h"
#include "fontgen/font_extract.h"
#include "fontgen/font_format.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"

namespace tessivane::cli {
namespace {

// Replaces "-" as the font's path in the printed command, because generate takes an output of "-"
// as its own standard output.
constexpr char kStdinFontName[] = "font.fnt";

// The font and the image are required options; symbolsFile stays empty when it is not given, and
// the symbols then go into the printed command. A "-" is standard input for the font and standard
// output for the image.
struct ExtractOptions {
    std::string font;
    std::string image;
    std::string symbolsFile;
};

// A font's strip as extract writes it: the picture file's bytes and what makes the font again.
struct ExtractedStrip {
    std::vector<std::uint8_t> strip;
    SymbolsText symbols;
    SplitColor splitColor = 0;
    FontProperties properties;
    // Shown only after every output has been written.
    std::vector<std::string> notes;
};

// Errors leave through "return say(...), std::nullopt": the comma operator drops the exit status
// that say returns and yields the empty result.
template <typename Say>
std::optional<ExtractedStrip> extractV1(const ExtractOptions& o, const Say& say, Console& console) {
    FontExtraction extraction;
    if (o.font == "-") {
        const FontFileBytes file = readFontInput(o.font, console, "extract");
        if (!file.bytes) return say(file.error), std::nullopt;
        const EngineFontLoad load = loadEngineFont(*file.bytes);
        if (!load.font) return say("standard input: " + fontLoadFailure(load)), std::nullopt;
        extraction = extractFont(*load.font);
        // An extraction from memory knows no file name, so the source is put in front of its
        // message here.
        if (!extraction.font) extraction.error = "standard input: " + extraction.error;
    } else {
        extraction = extractFontFile(o.font);
    }
    if (!extraction.font) return say(extraction.error), std::nullopt;
    const ExtractedFont& font = *extraction.font;
    // A command-line argument ends at its first zero byte: the symbols A, 0x00, B would reach
    // generate as A alone. A symbols file has no such limit, so the font is refused only when none
    // is named.
    if (o.symbolsFile.empty() && font.symbols.find('\0') != std::string::npos) {
        say(inputName(o.font) +
            ": the symbol 0x00 cannot be given on a command line; name a "
            "--symbols-file to write the symbols to");
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> pcx = encodePcx(font.strip);
    if (!pcx) return say(o.image + ": the strip cannot be written as PCX"), std::nullopt;
    return ExtractedStrip{std::move(*pcx), symbolsText(font.symbols), font.splitColor,
                          font.properties, font.notes};
}

// An FNT v2 font's strip: a PCX for 8-bit glyphs of one palette, a PNG of true colour and alpha
// otherwise.
template <typename Say>
std::optional<ExtractedStrip> extractV2(const ExtractOptions& o, const Say& say) {
    const FontLoad load = fontFormatOf(o.font).loadFile(o.font);
    if (!load.fontV2) return say(load.error), std::nullopt;
    FontExtractionV2 extraction = extractFontV2(*load.fontV2);
    if (!extraction.font) return say(o.font + ": " + extraction.error), std::nullopt;
    // Not const, so that the symbols and notes can be moved out at the end.
    ExtractedFontV2& font = *extraction.font;
    const bool indexed = font.strip.pixelFormat() == PixelFormat::indexed8;
    const std::string_view wanted = indexed ? ".pcx" : ".png";
    // The format hangs on the glyphs, so this name can be checked only once the font is loaded,
    // unlike that of an FNT v1 strip. Standard output has no extension to check.
    if (o.image != "-" && pictureExtension(o.image) != wanted) {
        say(o.image + (indexed ? ": the font's glyphs are 8-bit of one palette, so extract writes "
                                 "the strip as PCX; name it .pcx"
                               : ": the font's glyphs are true colour, so extract writes the strip "
                                 "as PNG; name it .png"));
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (indexed) {
        bytes = encodePcx(font.strip);
    } else {
        RgbaPixels rgba{font.strip.width(), font.strip.height(), {}};
        // The cast makes the whole product a std::size_t: 30000 by 20000 pixels need 2,400,000,000
        // bytes, more than a signed 32-bit integer holds.
        rgba.rgba.reserve(static_cast<std::size_t>(rgba.width) * rgba.height * 4);
        for (std::int32_t y = 0; y < rgba.height; ++y) {
            const std::uint8_t* row = font.strip.row(y);
            // Swaps the first and third byte of each four-byte pixel, since the strip holds blue
            // first and the encoder takes red first: 10 20 30 FF becomes 30 20 10 FF.
            for (std::int32_t x = 0; x < rgba.width; ++x, row += 4)
                rgba.rgba.insert(rgba.rgba.end(), {row[2], row[1], row[0], row[3]});
        }
        bytes = encodePngRgbaBytes(rgba);
    }
    if (!bytes) return say(o.image + ": the strip cannot be written"), std::nullopt;
    return ExtractedStrip{std::move(*bytes),
                          {std::move(font.symbols), ""},
                          font.splitColor,
                          font.properties,
                          std::move(font.notes)};
}

int extract(const ExtractOptions& o, Console& console) {
    // Returns the failing exit status, so that "return say(...)" both reports and ends the
    // command.
    const auto say = [&](const std::string& message) {
        console.error("extract", cutLongWords(displayText(message)));
        return 1;
    };
    const bool toFile = !o.symbolsFile.empty();
    const bool toStdout = o.image == "-";
    if (toStdout && !console.mayWriteData("extract")) return 1;
    console.outCarriesData = toStdout;
    // Further down a name that is not empty is handled as a file path, so "-" must not get past
    // this point.
    if (o.symbolsFile == "-")
        return say("--symbols-file - : the symbols are written to a file; name one");
    for (const std::string* path : {&o.font, &o.image, &o.symbolsFile}) {
        if (path->find('\n') != std::string::npos)
            return say(*path +
                       " holds a line feed, which the command printed on one line "
                       "cannot carry");
    }
    const bool fromStdin = o.font == "-";
    const std::vector<std::string> inputs = fontInputFiles(o.font);
    // Compares both outputs with each file the font is read from, the font itself being the first
    // entry, so that extract does not overwrite its own source. An --image that names the sprite
    // file of a .def font is refused here, for example.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const char* what = i == 0 ? " is the font itself" : " is the font's sprite file";
        if (!toStdout && isSameFile(o.image, inputs[i]))
            return say("--image " + o.image + what + "; name another file");
        if (toFile && isSameFile(o.symbolsFile, inputs[i]))
            return say("--symbols-file " + o.symbolsFile + what + "; name another file");
    }
    // Two outputs under one path would overwrite each other; a strip on standard output cannot
    // clash.
    if (toFile && !toStdout && isSameFile(o.symbolsFile, o.image)) {
        return say("--symbols-file " + o.symbolsFile + " is the strip's file; name another one");
    }
    const bool v2 = isFntV2Path(o.font);
    // An FNT v1 strip is PCX whatever the font holds, so a wrong name is refused before the font
    // is loaded.
    if (!v2 && !toStdout && pictureExtension(o.image) != ".pcx") {
        return say(o.image +
                   ": extract writes the strip as PCX; name it .pcx, or - for standard "
                   "output");
    }

    std::optional<ExtractedStrip> extracted = v2 ? extractV2(o, say) : extractV1(o, say, console);
    if (!extracted) return 1;
    ExtractedStrip& font = *extracted;
    // A font that came through a pipe has no name to be written back to.
    const std::string fontPath = fromStdin ? std::string(kStdinFontName) : o.font;
    // Must stay ahead of the writes: when no command can be made, nothing has been written yet.
    const std::optional<std::string> command = shellCommand(generateArguments(
        font.properties, font.splitColor, font.symbols, o.image, fontPath, o.symbolsFile));
    if (!command) return say("the generate command cannot be written for a shell");
    const std::vector<std::uint8_t>& strip = font.strip;

    // The strip and the symbols file belong together: both are written, or neither is.
    const std::string text = font.symbols.utf8 + "\n";
    const auto* textBytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The returned writer keeps a view, not a copy, so the strip and the text must outlive
    // writeFileSet; both last until extract returns. An empty string means success, anything else
    // is the reason for the failure.
    const auto bytesOf = [](std::span<const std::uint8_t> bytes) {
        return [bytes](OutputStream& out) -> std::string {
            const int error = out.put(bytes);
            return error != 0 ? systemMessage(error) : std::string();
        };
    };
    // Stays empty when the strip goes to standard output and no symbols file is named; the file
    // write is then skipped.
    std::vector<OutputFile> files;
    if (!toStdout) files.push_back({o.image, bytesOf(strip)});
    if (toFile) files.push_back({o.symbolsFile, bytesOf({textBytes, text.size()})});
    if (!files.empty()) {
        if (const AtomicWriteResult written = writeFileSet(files, writeOptions(console, "extract"));
            !written) {
            return say(written.path + ": cannot be written: " + written.reason +
                       (files.size() > 1 ? " (neither file was written)" : ""));
        }
    }
    // Comes after the files, so a symbols file that cannot be written stops extract before any of
    // the strip is sent.
    if (toStdout) {
        if (const std::string why = console.writeData(strip); !why.empty())
            return say("standard output: cannot be written: " + why);
    }
    console.verbose("extract",
                    "wrote " + (toStdout ? std::string("standard output") : displayText(o.image)) +
                        ": " + byteCount(strip.size()));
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

// status and console are captured by reference and used when the command line is parsed, so both
// must live until then.
void addExtractCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "extract",
        "Turn a font back into a strip picture, and print the generate command that makes the "
        "font again from it.");
    // The parser writes into these options and the callback reads them after this function has
    // returned; the callback's copy of the pointer keeps them alive.
    auto o = std::make_shared<ExtractOptions>();
    cmd->add_option("FONT", o->font, "the .fnt or .def file; - reads an .fnt from standard input")
        ->required()
        ->type_name("FONT");
    cmd->add_option("-o,--output,--image", o->image,
                    "the strip to write: every glyph in map order, each followed by one column of "
                    "a split colour no glyph uses; - for standard output")
        ->required()
        ->type_name("OUT.pcx|OUT.png");
    cmd->add_option("--symbols-file", o->symbolsFile,
                    "write the symbols to this file (UTF-8, one line) and let the command read "
                    "them from it, instead of giving them on the command line")
        ->type_name("PATH");
    cmd->footer(
        "The last line on standard output is the generate command, for a POSIX shell; its "
        "--output is the font, so running it writes the font again. Glyphs stand where the "
        "engine cuts them; a Type = Fixed font's on its grid. An FNT v2 font (.def) of 8-bit "
        "glyphs gives a PCX strip, one of true-colour glyphs an RGBA PNG strip; run the printed "
        "command with --output NEW.def to turn an FNT v1 font into FNT v2.");
    // Runs once the options are filled in, and leaves the exit status with the caller.
    cmd->callback([o, &status, &console] { status = extract(*o, console); });
}

}  // namespace tessivane::cli
