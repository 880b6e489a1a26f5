/*
 * Decodes a picture and writes its pixels as PNG or PPM, or as PPM to standard output. The format,
 * the output name and the write target are checked before the picture is opened; then a row source
 * feeds the writer, so decoding and writing can advance together. Failures print their reason and
 * give status 1, while an unaccepted format option gives 2.
 */
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "base/file_write.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/picture_input.h"
#include "image/image_writer.h"
#include "image/picture_formats.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

struct DecodeOptions {
    std::string image;
    std::string output;
    std::string format;
};

int decode(const DecodeOptions& o, Console& console) {
    const bool toStdout = o.output == "-";
    if (!acceptPictureFormat(o.format, console, "decode")) return 2;
    if (toStdout && !console.mayWriteData("decode")) return 1;
    console.outCarriesData = toStdout;
    // The extension alone picks the file format. For standard output it is not looked at, as that
    // is PPM in each case.
    const std::string ext = pictureExtension(o.output);
    if (!toStdout && ext != ".png" && ext != ".ppm") {
        console.err << "tessivane-cli decode: " << displayText(o.output)
                    << ": unknown output format; name it .png or .ppm, or - for PPM on standard "
                       "output\n";
        return 1;
    }
    // Checked before opening, because rows may still be read from the input while the output is
    // being written.
    if (!toStdout && isSameFile(o.output, comparedInput(o.image))) {
        console.err << "tessivane-cli decode: --output " << displayText(o.output)
                    << " is the picture itself; name another file\n";
        return 1;
    }
    // Before the picture is even decoded: a device or FIFO there would be replaced by a file.
    // A write-protected file is asked about, where that can be, once the pixels are ready.
    const WriteOptions options = writeOptions(console, "decode");
    // Standard output has no target to examine, so a default WriteTarget stands in and has to pass
    // the check below.
    const WriteTarget target = toStdout ? WriteTarget{} : findWriteTarget(o.output);
    if (!target || (target.writeProtected() && !options.replaceWriteProtected)) {
        // A usable target gets here only for its write protection; otherwise the target carries
        // its own reason for the refusal.
        console.err << "tessivane-cli decode: Cannot create file <" << displayText(o.output)
                    << ">: " << (target ? kWriteProtectedReason : target.refusal) << '\n';
        return 1;
    }
    // A PCX is decoded as it is read and written a band at a time; the other formats whole.
    std::unique_ptr<PictureRows> rows = openPictureRowsOrSay(o.image, console, "decode");
    if (!rows) return 1;
    // Started after the source is opened, so the time reported covers writing and the decoding
    // done along with it, but not the opening.
    const auto start = std::chrono::steady_clock::now();
    const PictureWriteResult written =
        toStdout ? writePpm(*rows, console.out) : writePicture(*rows, o.output, options);
    if (!written) {
        console.error("decode",
                      (toStdout ? std::string("standard output") : displayText(o.output)) + ": " +
                          written.error);
        return 1;
    }
    console.clearProgress();
    // The guard also spares looking up the size of the written file when the line would not be
    // shown.
    if (console.isVerbose())
        console.verbose("decode", "wrote " +
                                      (toStdout ? std::string("standard output")
                                                : displayText(o.output) + ": " +
                                                      byteCount(fileSize(o.output))) +
                                      " in " + elapsedSince(start));
    // Asked for only after writing, since problems in a picture decoded row by row can come to
    // light as late as its last row.
    sayPictureWarnings(o.image, rows->warnings(), console, "decode");
    return 0;
}

}  // namespace

void addDecodeCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand("decode",
                                   "Decode a picture as the program sees it and write "
                                   "its pixels as PNG or PPM.");
    // Shared with the callback, because the parser fills the fields after this function has
    // returned.
    auto o = std::make_shared<DecodeOptions>();
    cmd->add_option(
           "IMAGE", o->image,
           "the picture to decode " + pictureExtensionsForHelp() + "; - reads standard input")
        ->required()
        ->type_name("PATH");
    // Required by the parser, so decode() has no check of its own for a missing output, unlike
    // convert().
    cmd->add_option("-o,--output", o->output,
                    "where the pixels go, by extension; - for PPM on "
                    "standard output")
        ->required()
        ->type_name("OUT.png|OUT.ppm|-");
    addPictureFormatOption(*cmd, o->format);
    cmd->callback([o, &status, &console] { status = decode(*o, console); });
}

}  // namespace tessivane::cli
