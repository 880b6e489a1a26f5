#include <memory>
#include <ostream>
#include <string>

#include "base/file_output.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/inspect_output.h"
#include "cli/text_file.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/engine_model.h"
#include "fontgen/fnt_v2/engine_font_v2.h"
#include "fontgen/font_format.h"
#include "image/image_writer.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

struct RenderCommandOptions {
    std::string font;
    std::string text;
    std::string textFile;
    std::string output;
    int bank = 0;
    int scale = 1;
    bool honourType = false;
};

// Long samples come from a file; a megabyte is more text than any image may be wide.
constexpr std::uint64_t kMaxTextFileBytes = 1 << 20;

int written(const RenderedText& drawn, const RenderCommandOptions& o, Console& console);

int render(RenderCommandOptions o, bool textGiven, Console& console) {
    const auto say = [&](const std::string& message) {
        console.err << "tessivane-cli render: " << cutLongWords(displayText(message)) << '\n';
    };
    if (!textGiven && o.textFile.empty()) {
        say("--text or --text-file is missing (see tessivane-cli render --help)");
        return 2;
    }
    if (!o.textFile.empty()) {
        TextFile file = readTextFile(o.textFile, kMaxTextFileBytes, "at most 1 MiB");
        if (!file.text) {
            say(o.textFile + ": " + file.error);
            return 1;
        }
        // One line end after the text is the file's, not the sample's.
        std::string& text = *file.text;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
        o.text = std::move(text);
    }
    if (o.text.empty()) {
        say("--text is empty; there is nothing to draw (see tessivane-cli render --help)");
        return 2;
    }
    if (o.scale < 1 || o.scale > kMaxRenderScale) {
        say("--scale " + std::to_string(o.scale) + " is not 1 to " +
            std::to_string(kMaxRenderScale) + " (see tessivane-cli render --help)");
        return 2;
    }
    if (pictureExtension(o.output) != ".png") {
        say(o.output + ": render writes PNG; name the output .png");
        return 1;
    }
    if (isSameFile(o.output, o.font)) {
        say("--output " + o.output + " is the font itself; name another file");
        return 1;
    }
    RenderOptions options;
    options.bank = o.bank;
    options.scale = o.scale;
    options.honourType = o.honourType;
    const FontLoad load = fontFormatOf(o.font).loadFile(o.font);
    if (!load.loaded()) {
        say(load.error);
        return 1;
    }
    if (load.fontV2) return written(renderTextV2(*load.fontV2, o.text, options), o, console);
    if (const std::string limit = keptLimitMessage(load.font->text()); !limit.empty()) {
        // Drawn all the same: the symbols beyond the limit are drawn as characters the font lacks.
        say("warning: " + o.font + ": " + limit + "; render draws those as characters the font " +
            "lacks");
    }
    return written(renderText(*load.font, o.text, options), o, console);
}

int written(const RenderedText& drawn, const RenderCommandOptions& o, Console& console) {
    const auto say = [&](const std::string& message) {
        console.err << "tessivane-cli render: " << cutLongWords(displayText(message)) << '\n';
    };
    if (!drawn.image) {
        say(drawn.error);
        return 1;
    }
    const PictureWriteResult written =
        writePng(*drawn.image, o.output, writeOptions(console, "render"));
    if (!written) {
        say(o.output + ": " + written.error);
        return 1;
    }
    return 0;
}

}  // namespace

void addRenderCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd =
        app.add_subcommand("render", "Draw a text with a font as the engine draws it, into a PNG.");
    auto o = std::make_shared<RenderCommandOptions>();
    cmd->add_option("FONT", o->font, "the .fnt or .def file")->required()->type_name("FONT");
    auto* text = cmd->add_option("--text", o->text,
                                 "the text, UTF-8; each character is looked up by its code "
                                 "point, as Ikemen GO does");
    cmd->add_option("--text-file", o->textFile, "read the text from this UTF-8 file instead")
        ->type_name("PATH")
        ->excludes(text);
    cmd->add_option("-o,--output", o->output, "the PNG to write")->required()->type_name("OUT.png");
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
    cmd->callback(
        [o, text, &status, &console] { status = render(*o, text->count() > 0, console); });
}

}  // namespace tessivane::cli
