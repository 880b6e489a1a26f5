#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "base/file_read.h"
#include "base/file_system.h"
#include "cli/commands.h"
#include "cli/face_strip.h"
#include "cli/inspect_output.h"
#include "cli/picture_input.h"
#include "cli/standard_output.h"
#include "cli/terminal_prompts.h"
#include "cli/text_file.h"
#include "cli/values.h"
#include "fontgen/code_page.h"
#include "fontgen/font_format.h"
#include "fontgen/run_preparation.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "image/picture_formats.h"

namespace tessivane::cli {
namespace {

constexpr char kNumberForms[] = "42, -12, +7, $1F or 0x10";

// Far more than any font's symbols; a larger file is surely the wrong one.
constexpr std::uint64_t kMaxSymbolsFileBytes = 1 << 20;

struct GenerateOptions {
    std::string image;
    std::string symbols;
    std::string symbolsFile;
    std::string splitColor;
    std::string output;
    std::string size;
    std::string spacing = "0,0";
    std::string colors = "255";
    std::string offset = "0,0";
    std::string codePage{kDefaultCodePage};
    std::string transparent;
    std::string font;  // a face to draw the strip from, instead of --image
    std::string pixelSize;
    std::string mode = "mono";
    std::string color = "#FFFFFF";
    std::string outline;
    std::string shadow;
    bool spacingGiven = false;
    std::string format;
    bool convert = false;
    bool yes = false;
};

bool usage(Console& console, const std::string& message) {
    console.err << "tessivane-cli generate: " << message
                << " (see tessivane-cli generate --help)\n";
    return false;
}

bool readPair(Console& console, const char* option, const std::string& text,
              std::optional<std::int32_t>& first, std::optional<std::int32_t>& second) {
    const NumberPair pair = parseNumberPair(text);
    if (!pair.valid) {
        return usage(console, std::string(option) + " \"" + text +
                                  "\" is not two numbers separated by a comma (each " +
                                  kNumberForms + ", or empty for no value)");
    }
    first = pair.first;
    second = pair.second;
    return true;
}

// The symbols typed, or the text of the --symbols file; none, with the reason said, when the file
// cannot be read.
std::optional<std::string> typedSymbols(const GenerateOptions& o, Console& console) {
    if (o.symbolsFile.empty()) return o.symbols;
    TextFile file = readTextFile(o.symbolsFile, kMaxSymbolsFileBytes, "at most 1 MiB", console);
    if (file.text) return std::move(file.text);
    console.err << "tessivane-cli generate: " << displayText(inputName(o.symbolsFile)) << ": "
                << file.error << '\n';
    return std::nullopt;
}

// The run's output: the font file, or for "-" standard output.
std::string outputPathOf(const GenerateOptions& o) {
    return o.output == "-" ? StandardOutputFileSystem::kOutputPath : o.output;
}

GenerationRun runFor(const GenerateOptions& o, Console& console) {
    if (o.output == "-") return GenerationRun(std::make_shared<StandardOutputFileSystem>(console));
    return console.fileSystem ? GenerationRun(console.fileSystem) : GenerationRun();
}

// The real file system, but the run's reads of the new font, where the picture is decoded as its
// copy arrives, show how far it has come. They come from this thread; the copy's own, from its
// thread, are left alone.
class ProgressFileSystem final : public PosixFileSystem {
  public:
    ProgressFileSystem(std::uint64_t fontBytes, Console& console)
        : fontBytes_(std::max<std::uint64_t>(fontBytes, 1)), console_(console) {}
    ReadPiece readAt(int handle, std::uint8_t* into, std::size_t count,
                     std::uint64_t offset) override {
        const ReadPiece piece = PosixFileSystem::readAt(handle, into, count, offset);
        const std::uint64_t done = std::min(fontBytes_, offset + piece.count);
        console_.progress("generate", "copying the picture into the font: " +
                                          std::to_string(done * 100 / fontBytes_) + "%");
        return piece;
    }

  private:
    std::uint64_t fontBytes_;  // about: the picture and the head before it
    Console& console_;
};

// The run, with what it did said under --verbose, and a progress line on a terminal while a
// large picture is copied into the font.
int runAndSay(GenerationRun& run, const GenerationInputs& inputs, RunPrompts& prompts,
              Console& console) {
    const auto start = std::chrono::steady_clock::now();
    // A streamed picture shows how much of it was read; a held one only that the font is made.
    const HeldPicture* held = inputs.held();
    const std::uint64_t pictureBytes =
        held && held->bytes ? held->bytes->size() : fileSize(inputs.imagePath);
    if (held && pictureBytes >= (std::uint64_t{1} << 22))
        console.progress("generate",
                         "writing a font of a " + byteCount(pictureBytes) + " picture...");
    const RunOutcome outcome = run.run(inputs, prompts);
    console.clearProgress();
    if (outcome == RunOutcome::written && console.isVerbose()) {
        const bool toStdout = inputs.outputPath == StandardOutputFileSystem::kOutputPath;
        console.verbose("generate",
                        "wrote " + displayText(inputs.outputPath) +
                            (toStdout ? "" : ": " + byteCount(fileSize(inputs.outputPath))) +
                            " in " + elapsedSince(start));
    }
    return outcome == RunOutcome::written ? 0 : 1;
}

// --font: the face drawn as rasterize draws it, and the strip embedded as it is, with the Size,
// split colour and symbols that rasterize would print.
int generateFromFace(const GenerateOptions& o, const std::string& typed, FontProperties p,
                     bool sizeGiven, Console& console) {
    RasterOptions r;
    if (o.pixelSize.empty()) {
        usage(console, "--pixel-size is missing");
        return 2;
    }
    const NumberText size = parseNumber(o.pixelSize);
    if (!size.valid || !size.value || *size.value < 1 || *size.value > kMaxRasterPixelSize) {
        usage(console, "--pixel-size \"" + o.pixelSize + "\" is not a number of pixels, 1 to " +
                           std::to_string(kMaxRasterPixelSize));
        return 2;
    }
    r.pixelSize = *size.value;
    if (o.mode != "mono" && o.mode != "gray" && o.mode != "color") {
        usage(console, "--mode \"" + o.mode + "\" is not mono, gray or color");
        return 2;
    }
    r.mode = o.mode == "gray"    ? RasterMode::gray
             : o.mode == "color" ? RasterMode::color
                                 : RasterMode::mono;
    const bool v2 = fontFormatFor(o.output).unicodeSymbols();
    if (r.mode == RasterMode::color && !v2) {
        usage(console, "--mode color needs an FNT v2 font (NAME.def), not " +
                           displayText(o.output) +
                           ": FNT v1 has one 8-bit palette, which cannot carry the coverage as "
                           "alpha");
        return 2;
    }
    if (const std::optional<std::string> wrong = readStripLooks(o.color, o.outline, o.shadow, r)) {
        usage(console, *wrong);
        return 2;
    }
    r.colors = p.colors.value_or(255);
    const std::optional<std::u32string> characters = symbolCharacters(firstLine(typed));
    if (!characters || characters->empty()) {
        console.err << "tessivane-cli generate: "
                    << (characters ? "there are no symbols to draw"
                                   : "the symbols are not UTF-8 text")
                    << '\n';
        return 1;
    }
    std::optional<FaceStrip> face =
        drawFaceStrip(o.font, std::nullopt, *characters, r, console, "generate");
    if (!face) return 1;
    // FNT v1 carries the strip's PCX file; FNT v2 cuts its sprites from the strip itself, so a
    // color strip (which no PCX holds with its alpha) needs no file.
    std::optional<std::vector<std::uint8_t>> pcx;
    if (r.mode == RasterMode::color) {
        pcx.emplace();
    } else {
        pcx = encodePcx(face->drawn.strip);
    }
    if (!pcx) {
        console.err << "tessivane-cli generate: the strip cannot be made a PCX\n";
        return 1;
    }
    // The values rasterize prints, where none are given.
    const FontProperties drawn = stripFontProperties(face->drawn, r);
    if (!sizeGiven) {
        p.sizeWidth = drawn.sizeWidth;
        p.sizeHeight = drawn.sizeHeight;
    }
    if (!o.spacingGiven) p.spacingX = drawn.spacingX;
    RunRequest request;
    request.typedSymbols = face->symbols;
    request.codePage = o.codePage;
    // The face's path, so that the font is never written over it.
    request.imagePath = face->facePath;
    request.outputPath = outputPathOf(o);
    request.fontProperties = p;
    request.splitColor = face->drawn.splitColor;
    request.colorsField = "--colors";
    PreparedRun prepared =
        prepareRun(request, {std::make_shared<const RasterImage>(std::move(face->drawn.strip)),
                             std::make_shared<const std::vector<std::uint8_t>>(std::move(*pcx)),
                             false,
                             nullptr,
                             {}});
    if (!prepared.inputs) {
        console.err << "tessivane-cli generate: " << prepared.refusal << '\n';
        return 1;
    }
    for (const std::string& warning : prepared.inputs->warnings) console.warn("generate", warning);
    GenerationRun run = runFor(o, console);
    TerminalPrompts prompts(console, o.yes);
    return runAndSay(run, *prepared.inputs, prompts, console);
}

int generate(const GenerateOptions& o, bool sizeGiven, bool symbolsGiven, bool codePageGiven,
             Console& console) {
    if (codePageGiven && fontFormatFor(o.output).unicodeSymbols()) {
        usage(console, "--codepage does not apply to an FNT v2 font (" + displayText(o.output) +
                           "): its symbols are Unicode characters");
        return 2;
    }
    if (o.font.empty() && o.image.empty()) {
        usage(console, "--image or --font is missing");
        return 2;
    }
    if (o.font.empty() && o.splitColor.empty()) {
        usage(console, "--split-color is missing");
        return 2;
    }
    if (!symbolsGiven && o.symbolsFile.empty()) {
        usage(console, "--symbols or --symbols-file is missing");
        return 2;
    }
    if (!acceptPictureFormat(o.format, console, "generate")) return 2;
    if (o.image == "-" && o.symbolsFile == "-") {
        usage(console, "--image - and --symbols-file - cannot both read standard input");
        return 2;
    }
    // The run knows the picture only by its bytes; the file a shell gave it must stay.
    if (o.image == "-" && o.output != "-" && isSameFile(o.output, comparedInput(o.image))) {
        console.err << "tessivane-cli generate: --output " << displayText(o.output)
                    << " is the picture itself; name another file\n";
        return 1;
    }
    if (o.output == "-") {
        if (!console.mayWriteData("generate")) return 1;
        console.outCarriesData = true;
    }
    FontProperties p;
    if (sizeGiven && !readPair(console, "--size", o.size, p.sizeWidth, p.sizeHeight)) return 2;
    if (!readPair(console, "--spacing", o.spacing, p.spacingX, p.spacingY)) return 2;
    if (!readPair(console, "--offset", o.offset, p.offsetX, p.offsetY)) return 2;
    const NumberText colors = parseNumber(o.colors);
    if (!colors.valid) {
        usage(console, "--colors \"" + o.colors + "\" is not a number (" + kNumberForms +
                           ", or empty for no value)");
        return 2;
    }
    p.colors = colors.value;
    const ColorChoice color = parseColor(o.splitColor);
    if (!color.valid && o.font.empty()) {
        usage(console, "--split-color \"" + o.splitColor +
                           "\" is not #RRGGBB, R,G,B (0 to 255 each) or pixel:X,Y");
        return 2;
    }
    std::optional<ColorChoice> transparentChoice;
    if (!o.transparent.empty()) {
        transparentChoice = parseColor(o.transparent);
        if (!transparentChoice->valid) {
            usage(console, "--transparent \"" + o.transparent +
                               "\" is not #RRGGBB, R,G,B (0 to 255 each) or pixel:X,Y");
            return 2;
        }
    }

    const std::optional<std::string> typed = typedSymbols(o, console);
    if (!typed) return 1;
    if (!o.font.empty()) return generateFromFace(o, *typed, p, sizeGiven, console);
    RunRequest request;
    request.typedSymbols = *typed;
    request.codePage = o.codePage;
    request.imagePath = o.image;
    request.outputPath = outputPathOf(o);
    request.fontProperties = p;
    request.sizeGiven = sizeGiven;
    request.convert = o.convert;
    request.colorsField = "--colors";
    request.pictureAdvice = "add --convert to embed an engine-ready copy";
    const auto warn = [&console](const std::vector<std::string>& warnings) {
        for (const std::string& warning : warnings) console.warn("generate", warning);
    };
    const auto refused = [&](const PreparedRun& prepared) {
        if (prepared.inputs) return false;
        console.err << "tessivane-cli generate: ";
        if (prepared.refusal.empty())
            console.err << displayText(inputName(o.image))
                        << ": cannot be converted: " << prepared.conversionError << '\n';
        else
            console.err << prepared.refusal << '\n';
        return true;
    };
    GenerationRun run = runFor(o, console);
    TerminalPrompts prompts(console, o.yes);

    // A .pcx that holds another format is decoded whole, as that format.
    // A font for standard output is made in memory, from a picture held whole.
    if (streamsPicture(request) && streamsAsPcx(o.image) && o.output != "-") {
        // The run reads the picture itself, a band at a time as it copies it into the font, so
        // neither the file nor the picture is held whole; only the header and palette are read
        // here (and the rows down to a pixel that names the split colour).
        std::unique_ptr<PcxRowStream> probe = openPcxOrSay(o.image, console, "generate");
        if (!probe) return 1;
        request.splitColor = color.color;
        if (color.fromPixel) {
            std::string error;
            if (!pixelInside(color, probe->width(), probe->height(), error)) {
                console.err << "tessivane-cli generate: --split-color " << error << '\n';
                return 1;
            }
            request.splitColor = pixelColorOf(*probe, color.x, color.y);
        }
        const std::int32_t height = probe->height();
        probe.reset();
        if (const std::uint64_t bytes = fileSize(o.image);
            !console.fileSystem && console.showsProgress() && bytes >= (std::uint64_t{1} << 20))
            run = GenerationRun(std::make_shared<ProgressFileSystem>(bytes + 64, console));
        PreparedRun prepared = prepareStreamedRun(request, height, warn);
        if (refused(prepared)) return 1;
        return runAndSay(run, *prepared.inputs, prompts, console);
    }

    // Read once: the bytes decoded and scanned here are the bytes the font carries. What is wrong
    // with the picture is said first, as the run that reads it itself says it.
    PictureFile file = readPictureOrSay(o.image, console, "generate", {}, false);
    if (!file.picture) return 1;
    if (o.image == "-") {
        // Named in messages as what it is; carried as a file of the format its content shows.
        request.imagePath = inputName(o.image);
        const std::span<const std::uint8_t> head(
            file.bytes->data(), std::min(file.bytes->size(), kPictureSignatureBytes));
        const PictureFormat* format = pictureFormatOfContent(head);
        if (!format) format = pictureFormatForName(o.format);
        if (format) request.imageFormat = std::string(format->extensions[0]);
    }
    warn(file.warnings);
    const std::size_t pictureWarnings = file.warnings.size();
    std::string error;
    const auto splitColor = resolveColor(color, *file.picture, error);
    if (!splitColor) {
        console.err << "tessivane-cli generate: --split-color " << error << '\n';
        return 1;
    }
    request.splitColor = *splitColor;
    if (transparentChoice) {
        request.transparentColor = resolveColor(*transparentChoice, *file.picture, error);
        if (!request.transparentColor) {
            console.err << "tessivane-cli generate: --transparent " << error << '\n';
            return 1;
        }
    }
    PreparedRun prepared = prepareRun(request, {std::move(file.picture), std::move(file.bytes),
                                                false, nullptr, std::move(file.warnings)});
    if (refused(prepared)) return 1;
    warn(prepared.conversionWarnings);
    if (prepared.bankWarning) warn({*prepared.bankWarning});
    std::vector<std::string> told(prepared.inputs->warnings.begin() + pictureWarnings,
                                  prepared.inputs->warnings.end());
    if (prepared.bankWarning) told.pop_back();
    // A picture the engines cannot load is refused by the run; its warnings would only say the
    // refusal's advice twice about a font that is not written.
    if (prepared.inputs->pictureRefusal.empty()) warn(told);
    return runAndSay(run, *prepared.inputs, prompts, console);
}

}  // namespace

void addGenerateCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "generate",
        "Make an FNT font from a strip picture, as the Generate button does: FNT v1 (NAME.fnt), "
        "or FNT v2 (NAME.def beside NAME.sff) for a .def output.");
    auto o = std::make_shared<GenerateOptions>();
    auto* image = cmd->add_option("--image", o->image,
                                  "the picture of the glyphs; an engine-ready PCX is copied into "
                                  "the font as it is, anything else is converted with --convert; "
                                  "- reads standard input")
                      ->type_name("PATH");
    auto* symbols =
        cmd->add_option("--symbols", o->symbols,
                        "the symbols in picture order, one per glyph (only the first line counts)");
    cmd->add_option("--symbols-file", o->symbolsFile,
                    "read the symbols from the first line of this UTF-8 text file instead")
        ->excludes(symbols)
        ->type_name("PATH");
    auto* split = cmd->add_option("--split-color,--split-colour", o->splitColor,
                                  "colour of the separator columns: #RRGGBB, R,G,B or pixel:X,Y")
                      ->type_name("COLOUR");
    cmd->add_option("-o,--output", o->output,
                    "the font file to write: NAME.fnt, or NAME.def (and NAME.sff beside it); - "
                    "for an FNT v1 font on standard output")
        ->required()
        ->type_name("PATH");
    auto* size = cmd->add_option("--size", o->size, "character size (default 0,<picture height>)")
                     ->type_name("W,H");
    auto* spacing = cmd->add_option("--spacing", o->spacing,
                                    "space between letters (with --font, an outline or a shadow "
                                    "takes back its width: the default is then as rasterize "
                                    "prints it)")
                        ->capture_default_str()
                        ->type_name("X,Y");
    cmd->add_option("--colors", o->colors, "colour depth")->capture_default_str()->type_name("N");
    cmd->add_option("--offset", o->offset, "offset")->capture_default_str()->type_name("X,Y");
    auto* codePage =
        cmd->add_option("--codepage", o->codePage,
                        "8-bit code page of the symbols of an FNT v1 font (a .def output, FNT v2, "
                        "takes any Unicode character)")
            ->capture_default_str()
            ->type_name("NAME");
    auto* convert =
        cmd->add_flag("--convert", o->convert,
                      "embed an engine-ready conversion of the picture when it is not one already");
    cmd->add_option("--transparent", o->transparent,
                    "with --convert: the colour that becomes transparent (palette index 0)")
        ->type_name("COLOUR")
        ->needs(convert);
    // Both steps at once: the face drawn as rasterize draws it, the strip embedded.
    auto* font = cmd->add_option("--font", o->font,
                                 "draw the glyphs from this face (a font file or a fontconfig "
                                 "name), as rasterize does, instead of reading --image")
                     ->excludes(image)
                     ->excludes(split)
                     ->excludes(convert)
                     ->type_name("FACE");
    cmd->add_option("--pixel-size", o->pixelSize, "with --font: the size to draw at, in pixels")
        ->needs(font)
        ->type_name("N");
    cmd->add_option("--mode", o->mode,
                    "with --font: mono or gray, or color (the coverage as alpha) for a .def "
                    "output (see rasterize)")
        ->needs(font)
        ->type_name("mono|gray|color");
    cmd->add_option("--color", o->color, "with --font: the glyphs' colour")
        ->needs(font)
        ->type_name("#RRGGBB");
    cmd->add_option("--outline", o->outline,
                    "with --font: a border K pixels wide around each glyph (default colour black)")
        ->needs(font)
        ->type_name("K[,#RRGGBB]");
    cmd->add_option("--shadow", o->shadow,
                    "with --font: a drop shadow DX pixels right and DY down (default colour black)")
        ->needs(font)
        ->type_name("DX,DY[,#RRGGBB]");
    addPictureFormatOption(*cmd, o->format);
    cmd->add_flag("--yes", o->yes,
                  "answer yes when asked to retry replacing the output (at most 5 times)");
    cmd->footer(
        "Numbers take the forms 42, -12, +7, $1F and 0x10; an empty side is no value "
        "(--size ,8 writes \"Size = ,8\").");
    cmd->callback([o, size, spacing, symbols, codePage, &status, &console] {
        o->spacingGiven = spacing->count() > 0;
        status =
            generate(*o, size->count() > 0, symbols->count() > 0, codePage->count() > 0, console);
    });
}

}  // namespace tessivane::cli
