/*
 * Reads fonts, reports what is wrong with them and, on request, draws their glyphs into PNG
 * specimen sheets. The command's callback checks the scale and hands the parsed options to an
 * InspectRun. A lone font goes through inspectOne and gets a full report. Several fonts, or
 * --recursive, go through inspectMany, which passes them in turn to inspectListed and adds up
 * counters for the summary and the exit status. Both ways draw through writeSheet, which reports
 * its own failures and returns false.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_output.h"
#include "cli/commands.h"
#include "cli/file_output.h"
#include "cli/font_walk.h"
#include "cli/inspect_output.h"
#include "cli/inspected_font.h"
#include "cli/text_file.h"
#include "cli/usage_errors.h"
#include "fontgen/code_page.h"
#include "fontgen/specimen_sheet.h"
#include "image/image_writer.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

// Filled in by the option parser and then read through a reference by InspectRun, so it has to
// outlive the run.
struct InspectOptions {
    std::vector<std::string> fonts;
    bool recursive = false;
    bool json = false;
    std::string codePage{kDefaultCodePage};
    // Empty means no sheet is wanted. For a lone font this is the PNG itself, and for a run over
    // many it is the folder that takes their sheets.
    std::string sheet;
    // The command's callback has already refused values outside 1 to kMaxSheetScale when a run
    // starts, so the drawing code here does not test it again.
    int scale = 1;
};

// What a sheet carries in its PNG text, so that a later run knows its own sheets from other files.
constexpr char kSheetSoftware[] = "Tessivane specimen sheet";
// A sheet's text chunks come right after its header; this much of a file is read to find them.
constexpr std::size_t kSheetHeadBytes = 64 << 10;

class InspectRun {
  public:
    // Both references are kept, not copied. The console may bring its own file system; without one
    // the run makes a PosixFileSystem.
    InspectRun(const InspectOptions& o, Console& console)
        : o_(o),
          console_(console),
          fs_(console.fileSystem ? console.fileSystem : std::make_shared<PosixFileSystem>()) {}

    int run() {
        // Decoding a plain letter tests the code page's name once, before a font is opened.
        // Without it, a mistyped name would first show up while inspecting, once for every font.
        if (!decodeSymbol('A', o_.codePage)) {
            say("Unknown code page \"" + shownArgument(o_.codePage) + "\".");
            return 1;
        }
        // The ending matters just for a lone font, since in a run over many the same option names
        // a folder.
        if (!o_.sheet.empty() && !many() && pictureExtension(o_.sheet) != ".png") {
            say(o_.sheet + ": the sheet is a PNG; name it .png");
            return 1;
        }
        return many() ? inspectMany() : inspectOne(o_.fonts.front());
    }

  private:
    // --recursive alone is enough, even with a single font named. With --json such a run therefore
    // prints an array, whatever number of fonts it finds.
    bool many() const { return o_.recursive || o_.fonts.size() > 1; }

    void say(const std::string& message) {
        console_.error("inspect", cutLongWords(displayText(message)));
    }

    // A path as named ("-": standard input, read once) inspected as its kind.
    FontInspection inspectPath(const std::string& path) {
        // A named path picks its font kind by that path. Standard input has no name to go by, so
        // its bytes are taken as FNT v1.
        if (path != "-") return fontKindFor(path).inspect(path, o_.codePage);
        FontFileBytes file = readFontInput(path, console_, "inspect");
        // A null font with an error text is how a failed read is passed on; callers test the font
        // first and then use the error.
        if (!file.bytes) return {nullptr, std::move(file.error)};
        return inspectFntV1Bytes(std::move(*file.bytes), o_.codePage);
    }

    // One font given alone: its whole report, as inspect has always printed it.
    int inspectOne(const std::string& path) {
        // This has to come before the sheet is written: a lone font's sheet is placed unguarded,
        // so naming the font itself would replace it.
        if (!o_.sheet.empty() && isSameFile(o_.sheet, path)) {
            say("--sheet " + o_.sheet + " is the font itself; name another file");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const FontInspection inspected = inspectPath(path);
        const std::string name = inputName(path);
        if (!inspected.font) {
            // With --json the failure is printed as JSON on standard output, so a reader of that
            // stream gets an object in this case too. The status is 1 either way.
            if (o_.json) {
                printReadErrorJson(console_.out, name, inspected.error);
            } else {
                say(inspected.error);
            }
            return 1;
        }
        console_.verbose("inspect",
                         "read and checked " + displayText(name) + " in " + elapsedSince(start));
        if (o_.json) {
            inspected.font->printJson(console_.out, name);
        } else {
            inspected.font->print(console_.out, name);
        }
        // Findings do not count here by themselves; what readable() says decides. A font that is
        // not readable still gets its sheet, and a sheet that fails turns a status of 0 into 1.
        int status = inspected.font->readable() ? 0 : 1;
        if (!o_.sheet.empty()) {
            if (!writeSheet(*inspected.font, path, o_.sheet, false)) status = 1;
        }
        return status;
    }

    // Every font named and every font under the folders named, one at a time: a line and the
    // findings of each (or its JSON object), then what they come to.
    int inspectMany() {
        // The array is opened here, inspectListed puts the separators in front of its objects, and
        // the closing bracket follows after the last font.
        if (o_.json) console_.out << "[";
        for (const std::string& given : o_.fonts) {
            // Without --recursive a folder is not walked but handed on like a file, and so is
            // listed with whatever error reading it gives.
            if (!o_.recursive || !isFolder(given)) {
                // The second argument becomes the sheet's name inside the sheet folder:
                // fonts/a.fnt named directly gives a.fnt.png, without its folder.
                inspectListed(given, given == "-" ? "standard-input" : fileName(given));
                continue;
            }
            // The count before the walk shows afterwards whether this folder added a font.
            const std::size_t before = fonts_;
            walkFonts(
                *fs_, given, [](std::string_view name) { return fontKindByName(name) != nullptr; },
                {[&](const FoundFont& found) {
                     // The walk's filter looked at the name alone. A kind that supplies isFont
                     // also gets to test the file itself, and a file failing that test is passed
                     // over without being counted.
                     const FontKind* kind = fontKindByName(found.path);
                     if (kind && (!kind->isFont || kind->isFont(found.path)))
                         inspectListed(found.path, found.relative);
                 },
                 [&](const std::string& folder, const std::string& why) {
                     // A folder that cannot be read makes the whole run end with status 1, since
                     // fonts in it may have gone unchecked.
                     ++foldersSkipped_;
                     say(folder + ": cannot be read (" + why + "); its fonts are not checked");
                 },
                 [&](const std::string& link) {
                     console_.note("tessivane-cli inspect: note: " + displayText(link) +
                                   ": leads to a folder already looked into; skipped");
                 }});
            // An empty folder is reported but does not fail the run by itself. Status 1 follows
            // when no font was found under all the arguments together.
            if (fonts_ == before) say(given + ": no font in it");
        }
        if (console_.showsProgress()) console_.clearProgress();
        if (o_.json) {
            // Two objects A and B come out as "[", newline, A, comma, newline, B, newline, "]".
            // With no font the brackets close on the same line, which is still a valid empty
            // array.
            console_.out << (fonts_ ? "\n]\n" : "]\n");
        } else {
            printSummary();
        }
        const bool failed = withErrors_ > 0 || foldersSkipped_ > 0 || sheetsFailed_ > 0;
        return failed || fonts_ == 0 ? 1 : 0;
    }

    void inspectListed(const std::string& given, const std::string& relative) {
        // Counted before anything is printed, because a count of 1 marks the first JSON object,
        // the one without a comma in front.
        ++fonts_;
        if (console_.showsProgress())
            console_.progress("inspect", std::to_string(fonts_) + " fonts: " + displayText(given));
        const FontInspection inspected = inspectPath(given);
        const std::string path = inputName(given);
        if (o_.json) {
            // The object as a font alone prints it, with the comma after its closing brace.
            std::ostringstream object;
            if (inspected.font) {
                inspected.font->printJson(object, path);
            } else {
                printReadErrorJson(object, path, inspected.error);
            }
            std::string text = std::move(object).str();
            // The report's final newline is dropped so that the next font's comma can directly
            // follow the closing brace.
            if (!text.empty() && text.back() == '\n') text.pop_back();
            console_.out << (fonts_ == 1 ? "\n" : ",\n") << text;
        } else if (!inspected.font) {
            console_.out << displayText(path) << ": cannot be read ("
                         << displayText(reasonOnly(path, inspected.error)) << ")\n";
        } else {
            // The totals take the font's own counts and not the length of its list of findings,
            // which may hold fewer.
            const FindingCounts counts = inspected.font->counts();
            totals_.errors += counts.errors;
            totals_.warnings += counts.warnings;
            console_.out << displayText(path) << ": " << inspected.font->verdict() << ", "
                         << plural(counts.errors, "error", "errors") << ", "
                         << plural(counts.warnings, "warning", "warnings") << '\n';
            // The last argument is what the list leaves out. Counts of 2 errors and 50 warnings,
            // with 2 and 40 of them in the list, give 52 - 42 = 10.
            const FindingCounts kept = countFindings(inspected.font->findings(), 0, 0);
            printFindings(console_.out, inspected.font->findings(),
                          counts.errors + counts.warnings - kept.errors - kept.warnings);
        }
        // An unread file raises both counters, so unreadFiles_ is a part of withErrors_ and must
        // not be subtracted again in the summary. It has no glyphs, hence no sheet.
        if (!inspected.font) {
            ++unreadFiles_;
            ++withErrors_;
            return;
        }
        if (!inspected.font->readable()) ++withErrors_;
        if (o_.sheet.empty()) return;
        // The font's own ending is kept: SHEETS and a/b.fnt give SHEETS/a/b.fnt.png, so a/b.fnt
        // and a/b.def would not share a sheet.
        const std::string sheet = o_.sheet + "/" + relative + ".png";
        if (!writeSheet(*inspected.font, path, sheet, true)) ++sheetsFailed_;
    }

    // For 5 fonts, one unread and one not readable, the line starts "5 fonts: 3 without errors, 2
    // with errors (1 cannot be read)". A font adds at most one to withErrors_, so the unsigned
    // subtraction cannot wrap.
    void printSummary() {
        std::string line = plural(fonts_, "font", "fonts") + ": " +
                           std::to_string(fonts_ - withErrors_) + " without errors, " +
                           std::to_string(withErrors_) + " with errors";
        if (unreadFiles_) line += " (" + std::to_string(unreadFiles_) + " cannot be read)";
        line += "; " + plural(totals_.errors, "error", "errors") + ", " +
                plural(totals_.warnings, "warning", "warnings") + " in all";
        if (foldersSkipped_)
            line += "; " + plural(foldersSkipped_, "folder", "folders") + " that cannot be read";
        if (sheetsFailed_) line += "; " + plural(sheetsFailed_, "sheet", "sheets") + " not written";
        console_.out << line << '\n';
    }

    // The sheet of `font` at `out`, or a message why not. `guarded`: a sheet named by the
    // program, not by the user, which replaces only an earlier sheet of the same font.
    bool writeSheet(const InspectedFont& font, const std::string& fontPath, const std::string& out,
                    bool guarded) {
        const SheetCells cells = font.sheetCells();
        // When the cells already carry an error, an empty image stands in and nothing is drawn;
        // the test below then reports the error of the cells.
        const SheetImage sheet =
            cells.error.empty() ? drawSpecimenSheet(cells.cells, {o_.scale, 16}) : SheetImage{};
        if (!cells.error.empty() || !sheet.error.empty()) {
            say(fontPath + ": no sheet: " + (cells.error.empty() ? sheet.error : cells.error));
            return false;
        }
        const std::string failed = placeSheet(sheet.image, fontPath, out, guarded);
        if (!failed.empty()) say(out + ": " + failed);
        return failed.empty();
    }

    // Returns "" once the sheet is written, otherwise the reason. The guard runs before folders
    // are made, so a refused sheet leaves no new folder behind.
    std::string placeSheet(const RgbaPixels& sheet, const std::string& fontPath,
                           const std::string& out, bool guarded) {
        // These two texts are what sheetPlaceTaken looks for in a later run. The source is passed
        // to it as texts[1], so their order matters.
        const std::vector<PngText> texts{{"Software", kSheetSoftware},
                                         {"Source", displayText(fontPath)}};
        if (guarded) {
            if (const std::string taken = sheetPlaceTaken(out, texts[1].text); !taken.empty())
                return taken;
            std::error_code ignored;
            const std::filesystem::path folder = std::filesystem::path(out).parent_path();
            // The error code is dropped because a folder that could not be made shows up as a
            // failure of the write that follows.
            if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
        }
        const PictureWriteResult written =
            writePng(sheet, out, writeOptions(console_, "inspect"), texts);
        return written ? "" : written.error;
    }

    // Why a sheet may not be written at `out`: a file stands there that is not an earlier sheet
    // of the same font. "" when the place is free or holds that sheet.
    std::string sheetPlaceTaken(const std::string& out, const std::string& source) {
        const WriteTarget target = fs_->findOutput(out);
        if (!target) return target.refusal;
        if (!target.exists) return "";
        const OpenedFile opened = fs_->openFile(out);
        std::vector<std::uint8_t> head;
        // If the file cannot be opened the head stays empty, no texts are found, and the file
        // counts as foreign and is kept.
        if (opened.file) {
            head.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(opened.file->size(), kSheetHeadBytes)));
            // The buffer shrinks to what was really read, so the chunk search never sees the zeros
            // it was filled with.
            head.resize(opened.file->readAt(head.data(), head.size(), 0).count);
        }
        std::string software, owner;
        for (const PngText& t : pngTexts(head)) {
            if (t.keyword == "Software") software = t.text;
            if (t.keyword == "Source") owner = t.text;
        }
        if (software != kSheetSoftware)
            return "a file that is no sheet of Tessivane's stands there; left alone";
        // Fonts named as one/a.fnt and two/a.fnt both lead to SHEETS/a.fnt.png. The first writes
        // it, and the second finds the other source here and is refused.
        if (owner != source) return "it is the sheet of " + owner + "; left alone";
        return "";
    }

    bool isFolder(const std::string& path) {
        // The overload with an error code does not throw; a path that is missing or cannot be
        // examined counts as no folder.
        std::error_code ignored;
        return std::filesystem::is_directory(path, ignored);
    }

    static std::string fileName(const std::string& path) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // "no such file" of "PATH: no such file": the line already starts with the path.
    static std::string reasonOnly(const std::string& path, const std::string& error) {
        const std::string prefix = path + ": ";
        // Searching backwards from position 0 can match only at the very start, so the same text
        // further on is left in place.
        return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
    }

    static std::string plural(std::uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    }

    const InspectOptions& o_;
    Console& console_;
    std::shared_ptr<FileSystem> fs_;
    // Raised during inspectMany alone and never reset, so an InspectRun is good for one run.
    std::uint64_t fonts_ = 0, withErrors_ = 0, unreadFiles_ = 0, foldersSkipped_ = 0,
                  sheetsFailed_ = 0;
    FindingCounts totals_;
};

}  // namespace

void addInspectCommand(CLI::App& app, int& status, Console& console) {
    auto* cmd = app.add_subcommand(
        "inspect",
        "Show an FNT font's header, [Def] values and map as the engines read them, and what they "
        "will do wrong with it.");
    // CLI11 writes into these fields and calls the callback after this function has returned. The
    // callback's copy of the pointer keeps them alive until then.
    auto o = std::make_shared<InspectOptions>();
    cmd->add_option("FONT", o->fonts,
                    "the .fnt files (- reads one from standard input), or with --recursive also "
                    "folders; with more than one font, a line and the findings of each and a "
                    "summary")
        ->required()
        ->type_name("FONT.fnt");
    cmd->add_flag("-r,--recursive", o->recursive,
                  "check every font in the folders named and the folders below them");
    cmd->add_flag("--json", o->json,
                  "print the report as JSON: one object, or with several fonts an array of them");
    cmd->add_option("--codepage", o->codePage, "8-bit code page in which to name the symbols")
        ->capture_default_str()
        ->type_name("NAME");
    auto* sheet = cmd->add_option("--sheet", o->sheet,
                                  "draw every glyph into a specimen sheet, those with findings "
                                  "framed in red; with several fonts, the folder of their sheets")
                      ->type_name("OUT.png|FOLDER");
    cmd->add_option("--scale", o->scale, "enlarge the sheet's glyphs by whole pixels")
        ->capture_default_str()
        ->type_name("K")
        ->needs(sheet);
    cmd->footer(
        "Exit status 0 when every font is readable (warnings allowed), 1 when one is not. The "
        "sheet of FOLDER/a/b.fnt is SHEETS/a/b.fnt.png; a file already there is replaced only "
        "when it is an earlier sheet of the same font.");
    // The status and the console are captured by reference and must still exist when the command
    // line is parsed.
    cmd->callback([o, &status, &console] {
        if (o->scale < 1 || o->scale > kMaxSheetScale) {
            console.error("inspect", "--scale " + std::to_string(o->scale) + " is not 1 to " +
                                         std::to_string(kMaxSheetScale) +
                                         " (see tessivane-cli inspect --help)");
            // 2 marks a wrong command line; run() itself returns 0 or 1.
            status = 2;
            return;
        }
        status = InspectRun(*o, console).run();
    });
}

}  // namespace tessivane::cli
