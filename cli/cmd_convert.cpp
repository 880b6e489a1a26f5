/*
 * Turns a picture into an 8-bit PCX whose palette is laid out for a font, with the transparent
 * colour at index 0 and the glyph colours at the top. Parsing fills one options struct, and the
 * callback passes it to a single function that checks the options, reads the picture, resolves
 * colours against its pixels, converts, writes and reports. Checks that need no pixels come first,
 * so a bad option or output name costs no decoding. Bad usage gives status 2, a refusal or failure
 * 1.
 */
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/picture_input.h"
#include "cli/values.h"
#include "fontgen/engine_ready_conversion.h"
#include "image/engine_ready.h"
#include "image/pcx_writer.h"
#include "image/picture_formats.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

// The size check given to the reader returns this as its reason for refusal; an empty string there
// means the size fits.
const std::string kTooLargeForPcx =
    "An engine-ready PCX is at most 65534 pixels wide and 65535 tall.";
constexpr char kColorForms[] = "is not #RRGGBB, R,G,B (0 to 255 each) or pixel:X,Y";

// Holds the options as typed. An empty colour means that the option was not given, and the colours
// stay text until convert() parses them.
struct ConvertOptions {
    std::string image;
    std::string output;
    std::string transparent;
    std::string splitColor;
    std::string format;
    bool dither = false;
};

void say(Console& console, const std::string& message) {
    console.error("convert", message);
}

// Returns the bad-usage status so that a caller can report and leave in one statement.
int usage(Console& console, const std::string& message) {
    say(console, message + " (see tessivane-cli convert --help)");
    return 2;
}

// Reads an optional colour option; false after saying why it is not one.
bool readColor(Console& console, const char* option, const std::string& text,
               std::optional<ColorChoice>& choice) {
    // An absent option is no error: choice stays unset, and convert() then leaves the matching
    // conversion option unset too.
    if (text.empty()) return true;
    const ColorChoice color = parseColor(text);
    if (!color.valid) {
        usage(console, std::string(option) + " \"" + text + "\" " + kColorForms);
        return false;
    }
    choice = color;
    return true;
}

// Whether --transparent was given matters only in the alpha case, where the named colour is
// transparent in addition to the pixels with low alpha.
std::string transparencyText(const EngineReadyPicture& p, bool named) {
    switch (p.transparency) {
        case TransparencySource::alpha:
            return named ? "pixels with alpha below 128 and " + colorName(p.transparentColor)
                         : "pixels with alpha below 128";
        case TransparencySource::named:
            return colorName(p.transparentColor);
        case TransparencySource::mostFrequent:
            return colorName(p.transparentColor) + " (the most frequent colour)";
    }
    return {};
}

int convert(const ConvertOptions& o, Console& console) {
    std::optional<ColorChoice> transparent, split;
    if (!readColor(console, "--transparent", o.transparent, transparent) ||
        !readColor(console, "--split-color", o.splitColor, split))
        return 2;
    if (!acceptPictureFormat(o.format, console, "convert")) return 2;
    // OUTPUT cannot be marked as required in the parser, because -o may supply it instead, so its
    // absence is caught here.
    if (o.output.empty()) return usage(console, "OUTPUT is missing");
    const bool toStdout = o.output == "-";
    if (toStdout && !console.mayWriteData("convert")) return 1;
    // Set before the picture is read, so that the console knows that standard output belongs to
    // the PCX bytes before later messages are made.
    console.outCarriesData = toStdout;
    if (!toStdout && pictureExtension(o.output) != ".pcx") {
        say(console, o.output + ": the output must end in .pcx");
        return 1;
    }
    // Writing over the input would replace the source picture with its converted form.
    if (!toStdout && isSameFile(o.output, comparedInput(o.image))) {
        say(console, o.output + " is the picture itself; name another file");
        return 1;
    }
    // What could not be written is refused before it is decoded.
    PictureFile file = readPictureOrSay(o.image, console, "convert", [](const PictureSize& size) {
        return Pcx8Encoder::fits(size.width, size.height) ? std::string() : kTooLargeForPcx;
    });
    // The reader has already said why, so only the status is left to return.
    if (!file.picture) return 1;
    file.bytes.reset();  // the picture is held once, not its file as well
    // file.picture is empty from here on; use picture instead.
    const std::shared_ptr<const RasterImage> picture = std::move(file.picture);

    EngineReadyOptions options;
    options.dither = o.dither;
    // Only the encoded PCX, the colour count, the transparency and the warnings are used below.
    options.keepImage = false;
    std::string error;
    // A pixel:X,Y colour has a value only once the picture is decoded, which is why resolving
    // waits until here while the syntax was checked at the start.
    if (transparent) {
        options.transparentColor = resolveColor(*transparent, *picture, error);
        if (!options.transparentColor) {
            say(console, "--transparent " + error);
            return 1;
        }
    }
    if (split) {
        options.splitColor = resolveColor(*split, *picture, error);
        if (!options.splitColor) {
            say(console, "--split-color " + error);
            return 1;
        }
    }
    // One step of the core, so the line names it rather than counting; only a picture large
    // enough to take a while shows it.
    if (static_cast<std::int64_t>(picture->width()) * picture->height() >= (1 << 20))
        console.progress("convert", "converting a " + std::to_string(picture->width()) + " x " +
                                        std::to_string(picture->height()) + " picture...");
    const auto start = std::chrono::steady_clock::now();
    const EngineReadyResult result = convertToEngineReady(*picture, options);
    console.clearProgress();
    if (!result.picture) {
        say(console, inputName(o.image) + ": cannot be converted: " + result.error);
        return 1;
    }
    // Refers into result, which has to stay alive until the last report below.
    const EngineReadyPicture& converted = *result.picture;
    console.verbose("convert", "converted: " + std::to_string(converted.glyphColors) +
                                   " glyph colours in " + elapsedSince(start));
    for (const std::string& warning : converted.warnings) console.warn("convert", warning);

    if (toStdout) {
        // writeData() answers with the reason for a failure, and an empty string means success.
        if (const std::string why = console.writeData(converted.pcx); !why.empty()) {
            say(console, "standard output: cannot be written: " + why);
            return 1;
        }
    } else if (const AtomicWriteResult written =
                   writeFileAtomically(o.output, converted.pcx, writeOptions(console, "convert"));
               !written) {
        // Tells a file that could not be made from one whose writing failed, so that the message
        // names the right step.
        const bool created = written.failure == AtomicWriteResult::Failure::create;
        say(console, o.output + (created ? ": cannot be created: " : ": cannot be written: ") +
                         written.reason);
        return 1;
    }
    console.verbose("convert",
                    "wrote " + (toStdout ? std::string("standard output") : displayText(o.output)) +
                        ": " + byteCount(converted.pcx.size()));
    console.info("transparent (index 0): " + transparencyText(converted, transparent.has_value()));
    std::string colors = "glyph colours: " + std::to_string(converted.glyphColors);
    // Glyph colours fill the palette downward from 255: 10 of them take indexes 246 to 255, since
    // 256 - 10 = 246. With none, the range would read "256 to 255", so it is left out.
    if (converted.glyphColors > 0) {
        colors += " (indexes " + std::to_string(256 - converted.glyphColors) +
                  " to 255); Colors = " + std::to_string(smallestColorsFor(converted.glyphColors)) +
                  " keeps them in one bank";
    }
    console.info(colors);
    return 0;
}

}  // namespace

void addConvertCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "convert", "Convert any picture into an engine-ready 8-bit PCX for a font.");
    // The parser keeps references to these fields and fills them after this function has returned;
    // the callback's copy of the pointer keeps them alive until then.
    auto o = std::make_shared<ConvertOptions>();
    cmd->add_option("IMAGE", o->image,
                    "the picture " + pictureExtensionsForHelp() + "; - reads standard input")
        ->required()
        ->type_name("PATH");
    auto* output =
        cmd->add_option("OUTPUT", o->output, "the PCX file to write (or -o); - for standard output")
            ->type_name("OUT.pcx");
    // Writes to the same field as the positional OUTPUT. Excluding each other stops one from
    // silently overriding the other.
    cmd->add_option("-o,--output", o->output, "the PCX file to write")
        ->type_name("OUT.pcx")
        ->excludes(output);
    cmd->add_option("--transparent", o->transparent,
                    "the colour that becomes transparent (palette index 0); default: alpha below "
                    "128, else the most frequent colour outside the split columns")
        ->type_name("COLOUR");
    cmd->add_option("--split-color,--split-colour", o->splitColor,
                    "the separator colour: its columns are left out of that count and kept exact")
        ->type_name("COLOUR");
    cmd->add_flag("--dither", o->dither, "dither when more than 255 colours must be reduced");
    addPictureFormatOption(*cmd, o->format);
    cmd->footer(
        "Glyph colours take the top of the palette (255 downward), where the engine's Colors "
        "banks recolour them. COLOUR is #RRGGBB, R,G,B or pixel:X,Y.");
    // Runs inside app.parse(), so an exception from convert() reaches the handlers in runCli(),
    // which otherwise returns this status.
    cmd->callback([o, &status, &console] { status = convert(*o, console); });
}

}  // namespace tessivane::cli
