/*
 * Turns a text and a font into a PNG, written to a named file or to standard output. The
 * subcommand's callback hands the parsed options to render(), which settles the text, checks the
 * options and the output, loads the font and has it drawn; written() then encodes the drawing and
 * reports. Refusals come before the font is loaded, so a bad output name costs no drawing. Status
 * 2 means the options cannot be used as given, 1 that a step failed or was refused, 0 that the PNG
 * was written.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "base/system_message.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/picture_input.h"
#include "cli/text_file.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/font_format.h"
#include "image/image_writer.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"

namespace tessivane::cli {
namespace {

// Bound to the command-line options by address, so parsing fills it in place; the initial values
// of `bank` and `scale` are the defaults shown in the help.
struct RenderCommandOptions {
    std::string font;
    std::string text;
    std::string textFile;
    std::string output;
    int bank = 0;
    int scale = 1;
    bool honourType = false;
};

// A non-empty `error` means failure, and `bytes` is then empty.
struct PngBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// The PNG a file of that name would hold, byte for byte, in memory for standard output.
PngBytes pngBytesOf(const RgbaPixels& image) {
    PngBytes png;
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!memory) {
        png.error = systemMessage(errno);
        return png;
    }
    png.error = encodePngRgba(image, memory);
    // The stream sets `data` and `size` for good only when it is flushed or closed, so the close
    // must come before the copy below. An encoding error is kept over a later close error, as it
    // came first. The buffer belongs to the caller, hence the free() on success and failure alike.
    if (std::fclose(memory) != 0 && png.error.empty()) png.error = systemMessage(errno);
    if (png.error.empty()) png.bytes.assign(data, data + size);
    std::free(data);
    return png;
}

// Long samples come from a file; a megabyte is more text than any image may be wide.
constexpr std::uint64_t kMaxTextFileBytes = 1 << 20;

int written(const RenderedText& drawn, const RenderCommandOptions& o, Console& console);

// Takes the options by value because the content of --text-file replaces `text` in this copy.
// `textGiven` tells an absent --text from an empty one: without either option the text is
// "missing", while --text "" gets past the first check and is refused further down as empty.
int render(RenderCommandOptions o, bool textGiven, Console& console) {
    const auto say = [&](const std::string& message) {
        console.error("render", cutLongWords(displayText(message)));
    };
    if (!textGiven && o.textFile.empty()) {
        say("--text or --text-file is missing (see tessivane-cli render --help)");
        return 2;
    }
    // Standard input can be read only once, so this is refused as bad usage before either reader
    // takes it.
    if (o.font == "-" && o.textFile == "-") {
        say("FONT - and --text-file - cannot both read standard input (see tessivane-cli render "
            "--help)");
        return 2;
    }
    if (!o.textFile.empty()) {
        // The bound and its wording are separate arguments; a change to kMaxTextFileBytes
        // (1,048,576 bytes) needs the words changed too.
        TextFile file = readTextFile(o.textFile, kMaxTextFileBytes, "at most 1 MiB", console);
        if (!file.text) {
            say(inputName(o.textFile) + ": " + file.error);
            return 1;
        }
        // One line end after the text is the file's, not the sample's.
        std::string& text = *file.text;
        // The newline must go before the carriage return: "ab\r\n" becomes "ab\r", then "ab". Only
        // one of each is taken, so "ab\n\n" keeps its first newline.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        o.text = std::move(text);
    }
    // Checked after the file is read, so a text file holding nothing but a line end is refused
    // here as well.
    if (o.text.empty()) {
        say("--text is empty; there is nothing to draw (see tessivane-cli render --help)");
        return 2;
    }
    if (o.scale < 1 || o.scale > kMaxRenderScale) {
        say("--scale " + std::to_string(o.scale) + " is not 1 to " +
            std::to_string(kMaxRenderScale) + " (see tessivane-cli render --help)");
        return 2;
    }
    const bool toStdout = o.output == "-";
    if (toStdout && !console.mayWriteData("render")) return 1;
    // Set before the font is read, so that report lines sent through console.info() go to stderr
    // and cannot land among the PNG's bytes.
    console.outCarriesData = toStdout;
    if (!toStdout && pictureExtension(o.output) != ".png") {
        say(o.output + ": render writes PNG; name the output .png, or - for standard output");
        return 1;
    }
    if (!toStdout) {
        // The font itself is at index 0 and the places its sprite file may be come after it, which
        // is what the choice of message below relies on. This has to run before anything is
        // written, since writing would destroy the input.
        const std::vector<std::string> inputs = fontInputFiles(o.font);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (!isSameFile(o.output, inputs[i])) continue;
            say("--output " + o.output +
                (i == 0 ? " is the font itself" : " is the font's sprite file") +
                "; name another file");
            return 1;
        }
    }
    RenderOptions options;
    options.bank = o.bank;
    options.scale = o.scale;
    options.honourType = o.honourType;
    const std::string fontName = inputName(o.font);
    FontLoad load;
    if (o.font == "-") {
        // A font through a pipe is one file: FNT v1.
        const FontFileBytes file = readFontInput(o.font, console, "render");
        if (!file.bytes) {
            say(file.error);
            return 1;
        }
        EngineFontLoad v1 = loadEngineFont(*file.bytes);
        if (!v1.font) {
            say(fontName + ": " + fontLoadFailure(v1));
            return 1;
        }
        load.font = std::move(v1.font);
    } else {
        // The loader is chosen from the path. Its error is printed as it comes, whereas the
        // standard input branch above puts the font's name in front.
        load = fontFormatOf(o.font).loadFile(o.font);
    }
    if (!load.loaded()) {
        say(load.error);
        return 1;
    }
    // An FNT v2 font leaves here; from the next line on `load.font` is dereferenced, so a loaded
    // font without `fontV2` must have it.
    if (load.fontV2) return written(renderTextV2(*load.fontV2, o.text, options), o, console);
    if (const std::string limit = keptLimitMessage(load.font->text()); !limit.empty()) {
        // Drawn all the same: the symbols beyond the limit are drawn as characters the font lacks.
        console.warn("render", cutLongWords(displayText(fontName + ": " + limit +
                                                        "; render draws those as characters the "
                                                        "font lacks")));
    }
    return written(renderText(*load.font, o.text, options), o, console);
}

// The common end of the FNT v1 and v2 paths. A failed drawing arrives as a result without an image
// and becomes status 1 here, so render() need not look at it.
int written(const RenderedText& drawn, const RenderCommandOptions& o, Console& console) {
    const auto say = [&](const std::string& message) {
        console.error("render", cutLongWords(displayText(message)));
    };
    const bool toStdout = o.output == "-";
    if (!drawn.image) {
        say(drawn.error);
        return 1;
    }
    console.verbose("render", "drew " + std::to_string(drawn.image->width) + " x " +
                                  std::to_string(drawn.image->height));
    if (toStdout) {
        // The PNG is finished in memory before its first byte goes out, so a failed encoding
        // leaves standard output empty instead of holding half a picture.
        const PngBytes png = pngBytesOf(*drawn.image);
        std::string why = png.error;
        // Writing is tried only if encoding gave no error; either reason ends in the same message.
        if (why.empty()) why = console.writeData(png.bytes);
        if (!why.empty()) {
            say("standard output: cannot be written: " + why);
            return 1;
        }
        console.verbose("render", "wrote standard output: " + byteCount(png.bytes.size()));
        return 0;
    }
    const PictureWriteResult written =
        writePng(*drawn.image, o.output, writeOptions(console, "render"));
    if (!written) {
        say(o.output + ": " + written.error);
        return 1;
    }
    console.verbose("render",
                    "wrote " + displayText(o.output) + ": " + byteCount(fileSize(o.output)));
    return 0;
}

}  // namespace

// The callback shares ownership of the options, so they outlive this function and are still there
// when the command line is parsed. `status` and `console` are held by reference and must live
// until the callback has run.
void addRenderCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd =
        app.add_subcommand("render", "Draw a text with a font as the engine draws it, into a PNG.");
    auto o = std::make_shared<RenderCommandOptions>();
    cmd->add_option("FONT", o->font, "the .fnt or .def file; - reads an .fnt from standard input")
        ->required()
        ->type_name("FONT");
    auto* text = cmd->add_option("--text", o->text,
                                 "the text, UTF-8; each character is looked up by its code "
                                 "point, as Ikemen GO does");
    // Excluding --text makes the parser reject the two together, so render() never overwrites a
    // typed text with the file's.
    cmd->add_option("--text-file", o->textFile, "read the text from this UTF-8 file instead")
        ->type_name("PATH")
        ->excludes(text);
    cmd->add_option("-o,--output", o->output, "the PNG to write; - for standard output")
        ->required()
        ->type_name("OUT.png");
    cmd->add_option("--bank", o->bank,
                    "palette bank (for an FNT v2 font of BankType = sprite, the sprite group)")
        ->capture_default_str()
        ->type_name("N");
    cmd->add_option("--scale", o->scale, "enlarge by whole pixels")
        ->capture_default_str()
        ->type_name("K");
    cmd->add_flag("--honour-type,--honor-type", o->honourType,
                  "draw a Type = Fixed font on its grid, as the readers that honour the type do "
                  "(default: as Ikemen GO, which takes the written numbers)");
    cmd->footer(
        "A character the font lacks is drawn as a space; palette index 0 is transparent. The "
        "image is as high as the font's picture, without Offset or margins.");
    // The count is taken when the callback runs, after parsing; read any earlier it would be zero.
    cmd->callback(
        [o, text, &status, &console] { status = render(*o, text->count() > 0, console); });
}

}  // namespace tessivane::cli
