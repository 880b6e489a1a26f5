/*
 * Draws symbols from a font face into a PCX or PNG strip and prints the generate command that
 * makes a font from it. The callback hands the options to rasterize, which checks their values,
 * reads the symbols, compares the paths, draws through drawFaceStrip, builds the command and
 * writes the strip after all that. A refused option or a failed drawing therefore leaves the
 * output path untouched. Usage errors give status 2, other failures 1. readStripLooks,
 * symbolCharacters and drawFaceStrip stand outside the unnamed namespaces, so code elsewhere can
 * call them too.
 */
#include <cerrno>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "base/file_read.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/face_strip.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/picture_input.h"
#include "cli/shell_words.h"
#include "cli/values.h"
#include "fontgen/code_page.h"
#include "fontgen/face_lookup.h"
#include "fontgen/font_extract.h"
#include "fontgen/font_format.h"
#include "fontgen/rasterizer.h"
#include "image/image_writer.h"
#include "image/pcx_writer.h"

namespace tessivane::cli {
namespace {

// 1 << 20 is 1048576 bytes. The messages in symbolsLine spell this out as 1 MiB, so a new limit
// means changing them as well.
constexpr std::uint64_t kMaxSymbolsFileBytes = 1 << 20;

// Numbers and colours stay as typed until rasterize parses them, which lets its usage messages
// quote the user's own text.
struct RasterizeOptions {
    std::string face;
    std::string pixelSize;
    std::string symbols;
    std::string symbolsFile;
    std::string output;
    // Empty means the font's path is derived from the strip's name.
    std::string font;
    std::string mode = "mono";
    std::string color = "#FFFFFF";
    std::string colors = "255";
    std::string outline;
    std::string shadow;
    std::string faceIndex = "0";
    std::string missing = "error";
    std::string codePage{kDefaultCodePage};
    // These two record whether the option was typed at all, which the value cannot tell: a typed 0
    // and the default "0" look alike.
    bool faceIndexGiven = false;
    bool codePageGiven = false;
};

constexpr char kSpeaker[] = "tessivane-cli rasterize: ";

// Returns the status so that a check can report and leave in one statement. It is 2 here, against
// the 1 of the say in rasterize.
int usage(Console& console, const std::string& message) {
    console.err << kSpeaker << message << " (see tessivane-cli rasterize --help)\n";
    return 2;
}

// An empty optional means that the reason has already been written to the error stream, so the
// caller just returns. An empty line is not an error here; rasterize refuses it later.
std::optional<std::string> symbolsLine(const RasterizeOptions& o, Console& console) {
    if (o.symbolsFile.empty()) return std::string(firstLine(o.symbols));
    if (o.symbolsFile == "-") {
        const InputBytes input = console.readInput(
            kMaxSymbolsFileBytes, "larger than any symbols (at most 1 MiB)", "rasterize");
        // The view points into the input's buffer, so the line is copied into a string before that
        // buffer goes away.
        if (input.bytes)
            return std::string(firstLine(std::string_view(
                reinterpret_cast<const char*>(input.bytes->data()), input.bytes->size())));
        console.err << kSpeaker << "standard input: " << input.error << '\n';
        return std::nullopt;
    }
    FileBytes file = readBounded(o.symbolsFile, kMaxSymbolsFileBytes);
    if (file)
        return std::string(firstLine(
            std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size())));
    // The usual error numbers get wording of their own. A folder gives EISDIR, for example, and is
    // called "not a regular file"; the rest keep the message from the read.
    const std::string why = file.error == ENOENT || file.error == ENOTDIR  ? "no such file"
                            : file.error == EISDIR || file.error == ENODEV ? "not a regular file"
                            : file.error == EFBIG ? "larger than any symbols (at most 1 MiB)"
                                                  : file.message;
    console.err << kSpeaker << displayText(o.symbolsFile) << ": " << why << '\n';
    return std::nullopt;
}

bool readColor(const std::string& text, SplitColor& color) {
    const ColorChoice choice = parseColor(text);
    // A choice that refers to a pixel is valid syntax for parseColor, but it is refused here
    // because it is no fixed colour. The caller's colour stays as it was.
    if (!choice.valid || choice.fromPixel) return false;
    color = choice.color;
    return true;
}

bool readInt(const std::string& text, std::int32_t& value) {
    const NumberText number = parseNumber(text);
    // A number can parse as valid and still carry no value, so both are tested. On failure the
    // target is left unchanged.
    if (!number.valid || !number.value) return false;
    value = *number.value;
    return true;
}

// "K[,COLOUR]" and "DX,DY[,COLOUR]": the numbers, then a colour in any of its forms.
bool readOutline(const std::string& text, RasterOptions& r) {
    const std::size_t comma = text.find(',');
    // Without a comma the length is npos and the whole text is the number. Only the first comma
    // splits, so "2,255,0,0" gives a width of 2 and the colour "255,0,0".
    if (!readInt(text.substr(0, comma), r.outline)) return false;
    return comma == std::string::npos || readColor(text.substr(comma + 1), r.outlineColor);
}

// In "1,2,#000000" the commas are at 1 and 3, so DY is the 3 - 1 - 1 = 1 character after the first
// comma. In "1,2" there is no second comma, and DY is the rest of the text.
bool readShadow(const std::string& text, RasterOptions& r) {
    const std::size_t first = text.find(',');
    if (first == std::string::npos) return false;
    const std::size_t second = text.find(',', first + 1);
    if (!readInt(text.substr(0, first), r.shadowX) ||
        !readInt(text.substr(first + 1, second == std::string::npos ? second : second - first - 1),
                 r.shadowY))
        return false;
    // Set explicitly, so that an offset of 0,0 still counts as a shadow that was asked for.
    r.shadow = true;
    return second == std::string::npos || readColor(text.substr(second + 1), r.shadowColor);
}

}  // namespace

// Returns the text of the first wrong option, or nothing when all three are good. Fields of r may
// already be changed when a later option fails, so r should not be used after a message.
std::optional<std::string> readStripLooks(const std::string& color, const std::string& outline,
                                          const std::string& shadow, RasterOptions& r) {
    if (!readColor(color, r.color)) return "--color \"" + color + "\" is not #RRGGBB or R,G,B";
    // An empty outline or shadow means the option was not given, and r keeps its defaults for it.
    // The range is tested after the parse, since readOutline takes any number that fits.
    if (!outline.empty() &&
        (!readOutline(outline, r) || r.outline < 0 || r.outline > kMaxRasterOutline))
        return "--outline \"" + outline + "\" is not K[,#RRGGBB] with K from 0 to " +
               std::to_string(kMaxRasterOutline);
    if (!shadow.empty() && (!readShadow(shadow, r) || std::abs(r.shadowX) > kMaxRasterShadow ||
                            std::abs(r.shadowY) > kMaxRasterShadow))
        return "--shadow \"" + shadow + "\" is not DX,DY[,#RRGGBB] with each of DX and DY from -" +
               std::to_string(kMaxRasterShadow) + " to " + std::to_string(kMaxRasterShadow);
    return std::nullopt;
}

// Turns UTF-8 into one element per character: the three bytes of "Aé" give two elements. Text that
// does not decode gives no result at all, whereas empty text gives an empty string, and callers
// must tell the two apart.
std::optional<std::u32string> symbolCharacters(std::string_view utf8) {
    std::u32string symbols;
    for (std::string_view rest = utf8; !rest.empty();) {
        const Utf8Char c = decodeUtf8(rest);
        if (!c) return std::nullopt;
        symbols.push_back(c.codePoint);
        // Moving on by the length just decoded keeps the view at the start of a character.
        rest.remove_prefix(c.length);
    }
    return symbols;
}

// Opens the face, draws the symbols and reports in the name of the given command. An empty result
// means the error has been written already. Without an index, the choice of the face within a file
// is left to openNamedFace.
std::optional<FaceStrip> drawFaceStrip(const std::string& face, std::optional<std::int64_t> index,
                                       std::u32string_view symbols, const RasterOptions& options,
                                       Console& console, std::string_view command) {
    const auto say = [&](const std::string& message) {
        console.err << "tessivane-cli " << command << ": " << message << '\n';
    };
    const NamedFace named = openNamedFace(face, index);
    if (!named.face) {
        say(named.error);
        return std::nullopt;
    }
    RasterResult drawn = named.face->rasterize(symbols, options);
    if (!drawn.strip) {
        say(displayText(named.path) + ": " + drawn.error);
        return std::nullopt;
    }
    // The strip is moved out of the result, so from here on the code reads out.drawn and no longer
    // drawn.
    FaceStrip out{named.path, std::move(*drawn.strip), {}};
    // The text is built from the symbols in the strip, not from those asked for, so it matches the
    // cells even when some were left out.
    for (const char32_t c : out.drawn.symbols) appendUtf8(out.symbols, c);
    const std::string speaker = "tessivane-cli " + std::string(command) + ": ";
    for (const std::string& note : out.drawn.notes) console.note(speaker + "note: " + note);
    // Symbols left out do not fail the call. They are named in a note, and the caller finds them
    // in drawn.skipped.
    if (!out.drawn.skipped.empty()) {
        std::string list;
        for (const char32_t c : out.drawn.skipped)
            list += (list.empty() ? "" : ", ") + symbolName(c);
        console.note(speaker + "left out, for want of a glyph: " + list);
    }
    return out;
}

namespace {

// The checks run from cheap to costly: option values, then paths, then the symbols, the face and
// the drawing. Keep new checks ahead of the write at the end, so that a refusal does not cost the
// user an existing strip.
int rasterize(const RasterizeOptions& o, bool symbolsGiven, Console& console) {
    const auto say = [&](const std::string& message) {
        console.err << kSpeaker << message << '\n';
        return 1;
    };
    // An empty --symbols counts as given and passes here; it is refused further on as having no
    // symbols to draw.
    if (!symbolsGiven && o.symbolsFile.empty())
        return usage(console, "--symbols or --symbols-file is missing");
    RasterOptions r;
    // The parse stands first in the condition, so the range is tested on a value that was really
    // read.
    if (!readInt(o.pixelSize, r.pixelSize) || r.pixelSize < 1 || r.pixelSize > kMaxRasterPixelSize)
        return usage(console, "--pixel-size \"" + o.pixelSize +
                                  "\" is not a number of pixels, 1 to " +
                                  std::to_string(kMaxRasterPixelSize));
    if (o.mode == "mono") {
        r.mode = RasterMode::mono;
    } else if (o.mode == "gray") {
        r.mode = RasterMode::gray;
    } else if (o.mode == "color") {
        r.mode = RasterMode::color;
    } else {
        return usage(console, "--mode \"" + o.mode + "\" is not mono, gray or color");
    }
    if (const std::optional<std::string> wrong = readStripLooks(o.color, o.outline, o.shadow, r))
        return usage(console, *wrong);
    if (!readInt(o.colors, r.colors) || r.colors < 1 || r.colors > 255)
        return usage(console, "--colors \"" + o.colors + "\" is not a number from 1 to 255");
    std::int32_t faceIndex = 0;
    // Checked even when the option was not typed, in which case the default "0" passes. Whether
    // the index is used is decided at the call of drawFaceStrip.
    if (!readInt(o.faceIndex, faceIndex) || faceIndex < 0)
        return usage(console, "--face-index \"" + o.faceIndex + "\" is not 0 or more");
    if (o.missing != "skip" && o.missing != "error")
        return usage(console, "--missing \"" + o.missing + "\" is not skip or error");
    r.skipMissing = o.missing == "skip";
    // The mode fixes the file type: color is written as PNG, mono and gray as PCX. A name with
    // another ending is refused rather than changed.
    const std::string extension = pictureExtension(o.output);
    if (r.mode == RasterMode::color && extension != ".png")
        return usage(console, o.output + ": a color strip carries alpha; name it .png");
    if (r.mode != RasterMode::color && extension != ".pcx")
        return usage(console,
                     o.output + ": a " + o.mode + " strip is written as PCX; name it .pcx");
    // A color strip's alpha is kept whole only by FNT v2 (NAME.def beside NAME.sff); the palette
    // strips make FNT v1 unless the font is named otherwise.
    const std::string fontPath =
        !o.font.empty() ? o.font
                        : std::filesystem::path(o.output)
                              .replace_extension(r.mode == RasterMode::color ? ".def" : ".fnt")
                              .string();
    const FontFormat& format = fontFormatFor(fontPath);
    // One font may consist of several files, such as NAME.def and NAME.sff. The comparisons below
    // go through the whole list, not just the path given.
    const std::vector<std::string> fontFiles = format.outputFiles(fontPath);
    // Only a code page that was typed is refused; the default is silently ignored for a font with
    // Unicode symbols.
    if (o.codePageGiven && format.unicodeSymbols())
        return usage(console, "--codepage does not apply to an FNT v2 font (" +
                                  displayText(fontPath) + "): its symbols are Unicode characters");
    // The symbols file is tested along with the other two because its path can end up in the
    // printed command as well.
    for (const std::string* path : {&o.output, &fontPath, &o.symbolsFile}) {
        if (path->find('\n') != std::string::npos)
            return say(displayText(*path) +
                       " holds a line feed, which the command printed on one line cannot carry");
    }

    // Running the printed command would otherwise replace the strip while it is the source of the
    // font. The message adds the file's name when it is not the font path itself, as with the .sff
    // of a .def.
    for (const std::string& file : fontFiles) {
        if (isSameFile(file, o.output))
            return usage(console, "--font-output " + fontPath +
                                      (file == fontPath ? "" : " (" + file + ")") +
                                      " is the strip itself; name another file");
    }

    // Read after the option checks, so a usage error does not first wait for standard input or use
    // it up.
    const std::optional<std::string> line = symbolsLine(o, console);
    if (!line) return 1;
    const std::optional<std::u32string> symbols = symbolCharacters(*line);
    if (!symbols) return say("the symbols are not UTF-8 text");
    if (symbols->empty()) return say("there are no symbols to draw");

    // The strip must never replace the face it is drawn from, nor the symbols it is drawn for.
    const FaceLocation location = findFace(o.face);
    // An empty path means there is no file to compare with, so the test is skipped. Opening the
    // face in drawFaceStrip then decides whether it can be used.
    if (!location.path.empty() && isSameFile(o.output, location.path))
        return say(displayText(o.output) + " is the face itself; name another file for the strip");
    // Nor may the printed command write the font, or any file of it, over the face.
    for (const std::string& file : fontFiles) {
        if (!location.path.empty() && isSameFile(file, location.path))
            return say(displayText(file) + " is the face itself; name another file for the font");
    }
    // With "-" as the symbols file this compares the output with a path of that name; the text
    // from standard input is already in memory.
    if (!o.symbolsFile.empty() && isSameFile(o.output, o.symbolsFile))
        return say(displayText(o.output) + " is the symbols file; name another file for the strip");
    // The index is passed on just when it was typed. That keeps "--face-index 0" distinct from
    // leaving the choice open.
    const std::optional<FaceStrip> face = drawFaceStrip(
        o.face, o.faceIndexGiven ? std::optional<std::int64_t>(faceIndex) : std::nullopt, *symbols,
        r, console, "rasterize");
    if (!face) return 1;
    const RasterStrip& strip = face->drawn;
    // These references point into face, which must stay alive to the end of the function.
    const std::string& kept = face->symbols;
    // The symbols as the font's format stores them: bytes of the code page, or Unicode.
    if (const FontSymbols stored = format.encodeSymbols(kept, o.codePage); !stored.symbols)
        return say(stored.error);

    const RasterImage& image = strip.strip;
    // The words stay separate and unquoted until shellCommand joins them, so symbols such as
    // quotes or spaces need no care here.
    std::vector<std::string> words{"generate", "--image", o.output};
    // The file's own line serves when it is exactly the symbols drawn (none left out or repeated).
    if (!o.symbolsFile.empty() && o.symbolsFile != "-" && kept == *line) {
        // Standard input is ruled out above because the printed command could not read the same
        // text again; its symbols go into the command itself.
        words.insert(words.end(), {"--symbols-file", o.symbolsFile});
    } else {
        words.insert(words.end(), {"--symbols", kept});
    }
    // The window fills its fields with the same values.
    const FontProperties p = stripFontProperties(strip, r);
    // An absent value is written as 0, so a width of 8 without a height becomes "8,0".
    const auto pair = [](std::optional<std::int32_t> a, std::optional<std::int32_t> b) {
        return std::to_string(a.value_or(0)) + "," + std::to_string(b.value_or(0));
    };
    words.insert(
        words.end(),
        {"--split-color", colorHex(strip.splitColor), "--size", pair(p.sizeWidth, p.sizeHeight),
         "--spacing", pair(p.spacingX, p.spacingY), "--colors",
         std::to_string(p.colors.value_or(255)), "--offset", pair(p.offsetX, p.offsetY)});
    // The default code page is left out to keep the command short, and a font with Unicode symbols
    // takes none.
    if (o.codePage != kDefaultCodePage && !format.unicodeSymbols())
        words.insert(words.end(), {"--codepage", o.codePage});
    // FNT v1 holds one palette picture: a color strip is made one on the way in, its alpha lost.
    // FNT v2 keeps it as it is.
    if (r.mode == RasterMode::color && !format.unicodeSymbols()) words.push_back("--convert");
    words.insert(words.end(), {"--output", fontPath});
    // The command is made before the strip is written, so a command that cannot be expressed
    // leaves no strip without instructions.
    const std::optional<std::string> command = shellCommand(words);
    if (!command) return say("the generate command cannot be written for a shell");

    // Color pixels go through writePng with their alpha. The palette strips are encoded in memory
    // first, so an encoding that fails never touches the output file.
    if (r.mode == RasterMode::color) {
        if (const PictureWriteResult written =
                writePng(colorStripPixels(image), o.output, writeOptions(console, "rasterize"));
            !written)
            return say(displayText(o.output) + ": " + written.error);
    } else {
        const std::optional<std::vector<std::uint8_t>> pcx = encodePcx(image);
        if (!pcx) return say(displayText(o.output) + ": the strip cannot be written as PCX");
        if (const AtomicWriteResult written =
                writeFileAtomically(o.output, *pcx, writeOptions(console, "rasterize"));
            !written)
            return say(displayText(o.output) + ": cannot be written: " + written.reason);
    }
    // Printed when symbols were left out, to show which ones the cells stand for. It has to come
    // before the command, which is promised as the last line of standard output.
    if (!strip.skipped.empty()) console.out << "symbols: " << displayText(kept) << '\n';
    // Rows count from 0, so a baseline of 12 is reported as below row 11.
    console.info(displayText(o.output) + ": " + std::to_string(strip.symbols.size()) + " cells, " +
                 std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                 ", baseline below row " + std::to_string(strip.baseline - 1));
    // Must stay the last thing written to standard output, since the help text lets scripts rely
    // on it.
    console.out << "tessivane-cli " << *command << '\n';
    return 0;
}

}  // namespace

void addRasterizeCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "rasterize",
        "Draw the glyphs of a TrueType, OpenType or bitmap face into a strip, and print the "
        "generate command that makes the font from it.");
    // The fields are the parser's targets and are read in the callback, both after this function
    // returns. The callback's copy of the pointer keeps them alive.
    auto o = std::make_shared<RasterizeOptions>();
    cmd->add_option("FACE", o->face,
                    "a font file (.ttf, .otf, .ttc, .pcf, .bdf: whatever FreeType opens) or a "
                    "face name fontconfig finds (\"DejaVu Sans:bold\")")
        ->required();
    cmd->add_option("--pixel-size", o->pixelSize, "the size to draw at, in pixels per em")
        ->required()
        ->type_name("N");
    // The option itself is kept, for the exclusion below and for its count in the callback, which
    // tells an empty --symbols from none.
    auto* symbols = cmd->add_option("--symbols", o->symbols,
                                    "the symbols to draw, in strip order (only the first line "
                                    "counts)");
    cmd->add_option("--symbols-file", o->symbolsFile,
                    "read the symbols from the first line of this UTF-8 text file instead")
        ->excludes(symbols)
        ->type_name("PATH");
    cmd->add_option("-o,--output", o->output,
                    "the strip to write: .pcx for mono and gray, .png for color")
        ->required()
        ->type_name("STRIP");
    cmd->add_option("--font-output", o->font,
                    "the font the printed generate command writes: NAME.fnt (FNT v1) or NAME.def "
                    "(FNT v2, NAME.sff beside it); default: the strip's name with .fnt, or .def "
                    "for a color strip")
        ->type_name("PATH");
    cmd->add_option("--mode", o->mode,
                    "mono: one bit per pixel, hinted for it; gray: anti-aliased, a ramp of palette "
                    "entries at the top of the palette; color: anti-aliased, the coverage as alpha")
        ->capture_default_str()
        ->type_name("mono|gray|color");
    cmd->add_option("--color", o->color, "the glyphs' colour")
        ->capture_default_str()
        ->type_name("#RRGGBB");
    cmd->add_option("--colors", o->colors,
                    "the font's colour depth; the glyphs' palette entries fit one bank of it")
        ->capture_default_str()
        ->type_name("N");
    cmd->add_option("--outline", o->outline,
                    "a border K pixels wide around each glyph (default colour black)")
        ->type_name("K[,#RRGGBB]");
    cmd->add_option("--shadow", o->shadow,
                    "a drop shadow DX pixels right and DY down (default colour black)")
        ->type_name("DX,DY[,#RRGGBB]");
    auto* faceIndex =
        cmd->add_option("--face-index", o->faceIndex, "the face within a collection (.ttc)")
            ->type_name("I");
    cmd->add_option("--missing", o->missing,
                    "skip: leave out the symbols the face has no glyph for, instead of failing")
        ->type_name("skip");
    auto* codePage = cmd->add_option("--codepage", o->codePage,
                                     "8-bit code page of the symbols of an FNT v1 font")
                         ->capture_default_str()
                         ->type_name("NAME");
    cmd->footer(
        "Each cell is as wide as the glyph's advance (wider where the glyph, its outline or its "
        "shadow reaches past it, which is said), all cells stand on one baseline, and each is "
        "followed by one column of a split colour no glyph uses. The last line on standard "
        "output is the generate command, for a POSIX shell, that makes the font from the strip.");
    // The option pointers belong to the command and last as long as it does. The status and the
    // console are held by reference and must outlive the parse.
    cmd->callback([o, symbols, faceIndex, codePage, &status, &console] {
        // Both flags have to be set before rasterize runs, as it reads them to tell a typed value
        // from a default.
        o->faceIndexGiven = faceIndex->count() > 0;
        o->codePageGiven = codePage->count() > 0;
        status = rasterize(*o, symbols->count() > 0, console);
    });
}

}  // namespace tessivane::cli
