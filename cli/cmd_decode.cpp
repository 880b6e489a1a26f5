#include <memory>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/picture_input.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

struct DecodeOptions {
    std::string image;
    std::string output;
};

int decode(const DecodeOptions& o, Console& console) {
    const std::string ext = pictureExtension(o.output);
    if (ext != ".png" && ext != ".ppm") {
        console.err << "tessivane-cli decode: " << o.output
                    << ": unknown output format; name it .png or .ppm\n";
        return 1;
    }
    const std::optional<RasterImage> picture = loadPictureOrSay(o.image, console);
    if (!picture) return 1;
    console.err << "tessivane-cli decode: the picture writer is not built yet\n";
    return 1;
}

}  // namespace

void addDecodeCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand("decode",
                                   "Decode a picture as the program sees it and write "
                                   "its pixels as PNG or PPM.");
    auto o = std::make_shared<DecodeOptions>();
    cmd->add_option("IMAGE", o->image, "the picture to decode")->required();
    cmd->add_option("--output", o->output, "OUT.png or OUT.ppm")->required();
    cmd->callback([o, &status, &console] { status = decode(*o, console); });
}

}  // namespace tessivane::cli
