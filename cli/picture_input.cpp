/*
 * Turns the picture a command was given into a whole image, rows in bands, or an image with its
 * file's bytes, and gives an empty result after an error line when that fails. A path of "-" goes
 * through readStandardPicture, and other paths are first tried by unopenable so that the system's
 * reason comes before a decoder's. openPictureRowsOrSay streams a PCX file and wraps any other
 * decoded image as rows, adding a progress line for large ones. acceptPictureFormat has to run
 * before standard input is read, because the chosen name travels in the console.
 */
#include "cli/picture_input.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "base/file_read.h"
#include "base/system_message.h"
#include "cli/inspect_output.h"
#include "image/pcx_reader.h"
#include "image/picture_formats.h"
#include "image/picture_loader.h"

namespace tessivane::cli {
namespace {

// Why the file cannot be a picture before any decoding, in the system's words where it has some;
// empty when it is a regular file that can be opened.
std::string unopenable(const std::string& path) {
    // The file is opened only to learn its error and is not kept. Callers open it again to read
    // it, so that later open can still fail with a reason of its own.
    switch (const int error = ReadableFile(path).error()) {
        case 0:
            return {};
        case ENOENT:
            return "no such file";
        case EISDIR:
            return "is a directory, not a picture";
        case ENODEV:
            return "is not a regular file";
        default:
            return systemMessage(error);
    }
}

void sayNotAPictureFile(const std::string& prefix, const std::string& path, Console& console) {
    // A name without an extension gets its own wording, because extension "" would tell the user
    // little.
    const std::string ext = pictureExtension(path);
    console.err << prefix << displayText(path) << ": not a picture file tessivane reads ("
                << (ext.empty() ? std::string("no extension")
                                : "extension \"" + displayText(ext) + "\"")
                << ")\n";
}

std::string prefixOf(const std::string& command) {
    return "tessivane-cli" + (command.empty() ? "" : " " + command) + ": ";
}

// The first bytes of a file, for telling its format; empty when it cannot be read.
std::vector<std::uint8_t> firstBytesOf(const std::string& path) {
    // The buffer is cut to what was really read, so a file shorter than a signature gives a short
    // vector and not one padded with zeros that a format test might look at.
    std::vector<std::uint8_t> head(kPictureSignatureBytes);
    const ReadableFile file(path);
    head.resize(file.error() == 0 ? file.readAt(head.data(), head.size(), 0).count : 0);
    return head;
}

// A picture on standard input, read once, and the format its content (or --format) shows; a
// null format after saying why not.
struct StandardPicture {
    std::vector<std::uint8_t> bytes;
    // The only sign of failure callers test. It stays null both when reading fails and when no
    // format is found, and the message is already out by then.
    const PictureFormat* format = nullptr;
    std::string warning;  // --format named another format than the content shows
};

StandardPicture readStandardPicture(Console& console, const std::string& command) {
    const std::string prefix = prefixOf(command);
    StandardPicture picture;
    const auto start = std::chrono::steady_clock::now();
    // The size limit applies while reading, since a stream cannot be asked for its size beforehand
    // as a file can.
    InputBytes input = console.readInput(RasterImage::kMaxFileBytes,
                                         "the file is larger than any picture Tessivane can hold");
    if (!input.bytes) {
        console.err << prefix << "standard input: " << input.error << '\n';
        return picture;
    }
    picture.bytes = std::move(*input.bytes);
    console.verbose(command, "read standard input: " + byteCount(picture.bytes.size()) + " in " +
                                 elapsedSince(start));
    // Null when --format was not given. A name that is given has passed acceptPictureFormat, which
    // stores only names this lookup knows.
    const PictureFormat* named =
        console.pictureFormat.empty() ? nullptr : pictureFormatForName(console.pictureFormat);
    // span::first must not be asked for more than the span holds, so input shorter than a
    // signature is offered whole.
    const PictureFormat* held = pictureFormatOfContent(
        std::span(picture.bytes).first(std::min(picture.bytes.size(), kPictureSignatureBytes)));
    if (held && named && held != named)
        picture.warning = "it holds " + std::string(held->article) + ", not what --format " +
                          console.pictureFormat + " says";
    // The content wins over the option: PNG bytes with --format pcx are decoded as PNG and the
    // disagreement becomes a warning. The named format counts only where the content shows none.
    picture.format = held ? held : named;
    if (!picture.format) {
        console.err << prefix
                    << (picture.bytes.empty()
                            ? std::string("standard input: it is empty")
                            : "standard input: its format cannot be told from its content; name "
                              "it with --format (" +
                                  pictureFormatNames() + ")")
                    << '\n';
    }
    return picture;
}

// "decoded standard input: 13 x 5, PCX in 0.2 ms".
void sayDecoded(Console& console, const std::string& command, const std::string& path,
                const RasterImage& picture, std::chrono::steady_clock::time_point start) {
    // Checked first so that quiet runs do not build the text. Callers take `start` before they
    // read the input, so the time told covers reading as well as decoding.
    if (!console.isVerbose()) return;
    console.verbose(command, "decoded " + displayText(inputName(path)) + ": " +
                                 std::to_string(picture.width()) + " x " +
                                 std::to_string(picture.height()) + " in " + elapsedSince(start));
}

}  // namespace

// Folds ASCII letters by hand, so the result does not depend on the locale: "PCX" becomes "pcx"
// and is looked up as ".pcx". A name that brings its own dot is refused, as ".png" would be looked
// up as "..png".
const PictureFormat* pictureFormatForName(const std::string& name) {
    std::string lower;
    for (const char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return lower.empty() || lower[0] == '.' ? nullptr : pictureFormatForExtension("." + lower);
}

// Walks the table of formats, so a format added there appears in the help and messages too. Empty
// extensions are skipped because substr(1), which drops the dot, would throw on them.
std::string pictureFormatNames() {
    std::string names;
    for (const PictureFormat& format : pictureFormats())
        for (std::string_view extension : format.extensions)
            if (!extension.empty())
                names += (names.empty() ? "" : ", ") + std::string(extension.substr(1));
    return names;
}

// The option keeps a reference to `format` and fills it during parsing, so the string must outlive
// the parse. The name is not checked here; the command passes it to acceptPictureFormat
// afterwards.
void addPictureFormatOption(CLI::App& command, std::string& format) {
    command
        .add_option("--format", format,
                    "the format of a picture on standard input whose first bytes do not tell it (" +
                        pictureFormatNames() + ")")
        ->type_name("NAME");
}

bool acceptPictureFormat(const std::string& format, Console& console, const std::string& command) {
    if (!format.empty() && !pictureFormatForName(format)) {
        std::string names = pictureFormatNames();
        // Turns the last comma into a word: "jpg, jpeg" ends as "jpg or jpeg". This needs at least
        // two names in the table, since without a comma rfind gives npos and replace throws.
        names.replace(names.rfind(", "), 2, " or ");
        console.err << prefixOf(command) << "--format \"" << displayText(format) << "\" is not "
                    << names << " (see tessivane-cli " << command << " --help)\n";
        return false;
    }
    // An empty format is stored too, which leaves the choice to the content alone.
    console.pictureFormat = format;
    return true;
}

std::uint64_t fileSize(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw, so a file that vanished costs a verbose line
    // its size and not the command its run. A result of 0 can therefore also be an empty file.
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

bool streamsAsPcx(const std::string& path) {
    if (path == "-") return false;
    // The extension is compared first, so other files are not opened here. The result is compared
    // with the first entry of the table, which must therefore stay the PCX one.
    return pictureExtension(path) == ".pcx" &&
           choosePictureFormat(".pcx", firstBytesOf(path), nullptr) == &pictureFormats().front();
}

// Both branches fill one PictureDelivery, so the failure line, the verbose line and the warnings
// are the same for a file and for standard input. On failure only the reason is told; warnings
// gathered until then are dropped, unlike in readPictureOrSay.
std::optional<RasterImage> loadPictureOrSay(const std::string& path, Console& console,
                                            const std::string& command) {
    const std::string prefix = prefixOf(command);
    const auto start = std::chrono::steady_clock::now();
    PictureDelivery delivery;
    if (path == "-") {
        StandardPicture input = readStandardPicture(console, command);
        if (!input.format) return std::nullopt;
        DecodedPicture decoded = decodePictureAs(*input.format, input.bytes);
        delivery.picture = std::move(decoded.picture);
        delivery.limit = decoded.limit;
        // The format mismatch goes in ahead of the decoder's own warnings, since it explains which
        // decoder produced them.
        if (!input.warning.empty()) delivery.warnings.push_back(input.warning);
        for (std::string& warning : decoded.warnings)
            delivery.warnings.push_back(std::move(warning));
    } else {
        if (const std::string why = unopenable(path); !why.empty()) {
            console.err << prefix << displayText(path) << ": " << why << '\n';
            return std::nullopt;
        }
        delivery = loadPictureFile(path);
        // Not delivered means that the file is no picture by its name, which is told apart from a
        // picture that fails to decode.
        if (!delivery.delivered) {
            sayNotAPictureFile(prefix, path, console);
            return std::nullopt;
        }
    }
    // A picture without pixels counts as a failure, so callers never receive an empty one. A
    // filled limit means that size, not damage, was the cause.
    if (!delivery.picture || delivery.picture->empty()) {
        console.err << prefix << displayText(inputName(path)) << ": "
                    << (delivery.limit.empty() ? std::string("the picture does not decode")
                                               : "it is too large: " + std::string(delivery.limit))
                    << '\n';
        return std::nullopt;
    }
    sayDecoded(console, command, path, *delivery.picture, start);
    sayPictureWarnings(path, delivery.warnings, console, command);
    // The move is needed: a member of a local object is not moved implicitly on return, and the
    // pixels would be copied.
    return std::move(delivery.picture);
}

void sayPictureWarnings(const std::string& path, const std::vector<std::string>& warnings,
                        Console& console, const std::string& command) {
    for (const std::string& warning : warnings)
        console.warn(command, displayText(inputName(path)) + ": " + warning);
}

namespace {

// A decoded picture that hands out its own rows.
class OwnedRasterRows final : public PictureRows {
  public:
    // rows_ is built from the image_ member and not from the parameter, which has already been
    // moved from. Members are initialised in the order of their declaration, so image_ must stay
    // declared before rows_.
    explicit OwnedRasterRows(RasterImage image) : image_(std::move(image)), rows_(image_) {}
    std::int32_t width() const override { return rows_.width(); }
    std::int32_t height() const override { return rows_.height(); }
    PixelFormat pixelFormat() const override { return rows_.pixelFormat(); }
    const std::vector<Rgb>& palette() const override { return rows_.palette(); }
    Band nextBand() override { return rows_.nextBand(); }

  private:
    RasterImage image_;
    RasterRows rows_;
};

// Rows handed on as they come, the share of them done shown on the terminal's progress line.
class ProgressRows final : public PictureRows {
  public:
    ProgressRows(std::unique_ptr<PictureRows> rows, Console& console, std::string command)
        : rows_(std::move(rows)), console_(console), command_(std::move(command)) {}
    // A reader may stop before the last band, as pixelColorOf does, so the progress line is
    // cleared here as well as at the end of the rows.
    ~ProgressRows() override { console_.clearProgress(); }
    std::int32_t width() const override { return rows_->width(); }
    std::int32_t height() const override { return rows_->height(); }
    PixelFormat pixelFormat() const override { return rows_->pixelFormat(); }
    const std::vector<Rgb>& palette() const override { return rows_->palette(); }
    // All three ways of taking a band pass through counted, so the share is right whichever one
    // the reader uses. The other calls go straight to the wrapped rows, so that stride and row
    // maker match the bands handed out.
    Band nextBand() override { return counted(rows_->nextBand()); }
    Band nextRgbBand() override { return counted(rows_->nextRgbBand()); }
    Band nextRgbSource() override { return counted(rows_->nextRgbSource()); }
    std::size_t rgbSourceStride() const override { return rows_->rgbSourceStride(); }
    RgbRowMaker rgbRowMaker() const override { return rows_->rgbRowMaker(); }
    std::vector<std::string> warnings() override {
        // Warnings are printed next, and they would otherwise land on the line still showing
        // progress.
        console_.clearProgress();
        return rows_->warnings();
    }

  private:
    // A band of no rows marks the end and clears the line. Otherwise the share is worked out in 64
    // bits: 50 rows done of 200 show as 25%. The minimum of 1 keeps a height of 0 from dividing by
    // zero.
    Band counted(Band band) {
        done_ += band.count;
        const std::int64_t all = std::max<std::int64_t>(height(), 1);
        if (band.count == 0) {
            console_.clearProgress();
        } else {
            console_.progress(command_, "rows " + std::to_string(done_) + " of " +
                                            std::to_string(all) + " (" +
                                            std::to_string(done_ * 100 / all) + "%)");
        }
        return band;
    }

    std::unique_ptr<PictureRows> rows_;
    // Held by reference, so the console must outlive the rows given to the caller.
    Console& console_;
    std::string command_;
    std::int64_t done_ = 0;
};

// Large enough that decoding it takes a moment: smaller pictures show no progress at all.
constexpr std::int64_t kProgressPixels = 1 << 20;

std::unique_ptr<PictureRows> withProgress(std::unique_ptr<PictureRows> rows, Console& console,
                                          const std::string& command) {
    // Null is passed through before anything is asked of the rows. The product is taken in 64
    // bits, as two large 32-bit sides could overflow. A picture of 1024 x 1024 just reaches the
    // limit, while 1024 x 1023 does not.
    if (!rows || !console.showsProgress() ||
        static_cast<std::int64_t>(rows->width()) * rows->height() < kProgressPixels)
        return rows;
    return std::make_unique<ProgressRows>(std::move(rows), console, command);
}

}  // namespace

std::unique_ptr<PictureRows> openPictureRowsOrSay(const std::string& path, Console& console,
                                                  const std::string& command) {
    // Standard input and files that are not PCX inside take this way. loadPictureOrSay has already
    // told any failure, so null is returned without another line.
    if (!streamsAsPcx(path)) {
        std::optional<RasterImage> picture = loadPictureOrSay(path, console, command);
        if (!picture) return nullptr;
        return withProgress(std::make_unique<OwnedRasterRows>(std::move(*picture)), console,
                            command);
    }
    const std::string prefix = prefixOf(command);
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return nullptr;
    }
    // Filled by open when the size is what it refuses, which picks between the two messages below.
    std::string_view limit;
    std::unique_ptr<PcxRowStream> stream = PcxRowStream::open(path, {}, &limit);
    if (!stream) {
        console.err << prefix << displayText(path) << ": "
                    << (limit.empty() ? std::string("the picture does not decode")
                                      : "it is too large: " + std::string(limit))
                    << '\n';
        return nullptr;
    }
    console.verbose(
        command, "opened " + displayText(path) + ": " + std::to_string(stream->width()) + " x " +
                     std::to_string(stream->height()) + ", decoded a band at a time as it is read");
    return withProgress(std::move(stream), console, command);
}

// Does not look at the extension or signature, so a file of another format fails in open. Each
// failed check only sets `why`, and a single exit below prints it. The size is checked before the
// file is handed to the stream.
std::unique_ptr<PcxRowStream> openPcxOrSay(const std::string& path, Console& console,
                                           const std::string& command) {
    const std::string prefix = prefixOf(command);
    if (const std::string why = unopenable(path); !why.empty()) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return nullptr;
    }
    auto file = std::make_unique<ReadableFile>(path);
    std::string why;
    std::string_view limit;
    std::unique_ptr<PcxRowStream> stream;
    if (file->error() != 0) {
        why = systemMessage(file->error());
    } else if (file->size() > RasterImage::kMaxFileBytes) {
        why = "the file is larger than any picture Tessivane can hold";
    } else if (stream = PcxRowStream::open(std::move(file), {}, &limit); !stream) {
        why = limit.empty() ? std::string("it does not decode as a PCX picture")
                            : "it is too large: " + std::string(limit);
    } else if (stream->width() <= 0 || stream->height() <= 0) {
        why = "the picture is empty";
        // Dropping the stream sends an empty picture through the same exit as the other failures.
        stream.reset();
    }
    if (!stream) {
        console.err << prefix << displayText(path) << ": " << why << '\n';
        return nullptr;
    }
    console.verbose(command, "opened " + displayText(path) + ": " +
                                 std::to_string(stream->width()) + " x " +
                                 std::to_string(stream->height()) + ", " +
                                 byteCount(fileSize(path)) + ", read a band at a time");
    return stream;
}

// `top` is the picture row at which the current band starts. With bands of 16 rows and y = 20, the
// first band is passed over, top becomes 16, and row 4 of the second band is used. The rows must
// not have been read from yet, and y must not be negative.
SplitColor pixelColorOf(PictureRows& rows, std::int32_t x, std::int32_t y) {
    std::int32_t top = 0;
    for (PictureRows::Band band = rows.nextBand(); band.count > 0; band = rows.nextBand()) {
        if (y < top + static_cast<std::int32_t>(band.count)) {
            // A one-row picture of that row gives the colour exactly as the whole picture would.
            std::optional<RasterImage> row =
                RasterImage::create(rows.width(), 1, rows.pixelFormat());
            if (!row) return 0;
            // Copies a whole stride, which relies on a one-row image of the same width and format
            // having the same stride as the bands.
            std::memcpy(row->row(0), band.rows + static_cast<std::size_t>(y - top) * rows.stride(),
                        rows.stride());
            // Indexed pixels are only numbers into the palette, so the row needs it before its
            // colour is asked for.
            row->palette() = rows.palette();
            return row->pixelColor(x, 0);
        }
        top += static_cast<std::int32_t>(band.count);
    }
    // Reached when the rows end before y; a one-row image that cannot be made gives the same 0.
    return 0;
}

// Failures before decoding return an empty PictureFile. A failed decode returns the file with its
// null picture, so the caller still has its failure text and warnings.
PictureFile readPictureOrSay(const std::string& path, Console& console, const std::string& command,
                             const PictureSizeCheck& refuseSize, bool sayWarnings) {
    const std::string prefix = prefixOf(command);
    const auto start = std::chrono::steady_clock::now();
    PictureFile file;
    if (path == "-") {
        StandardPicture input = readStandardPicture(console, command);
        if (!input.format) return {};
        // The decoder is chosen by extension, so the first one of the format stands in for a file
        // name. The bytes are moved, and input.bytes must not be used afterwards.
        file = decodePictureBytes(input.format->extensions[0], std::move(input.bytes), refuseSize);
        if (!input.warning.empty()) file.warnings.insert(file.warnings.begin(), input.warning);
    } else {
        if (const std::string why = unopenable(path); !why.empty()) {
            console.err << prefix << displayText(path) << ": " << why << '\n';
            return {};
        }
        const std::string ext = pictureExtension(path);
        if (!readsPictureExtension(ext)) {
            sayNotAPictureFile(prefix, path, console);
            return {};
        }
        file = readPictureFile(path, refuseSize);
    }
    if (file.picture) {
        // Standard input is left out because readStandardPicture has already told its size.
        if (file.bytes && console.isVerbose() && path != "-")
            console.verbose(command,
                            "read " + displayText(path) + ": " + byteCount(file.bytes->size()));
        sayDecoded(console, command, path, *file.picture, start);
    } else {
        // The loader's sentence, in the command line's lower-case style.
        std::string why = file.failure;
        // "The file is damaged." becomes "the file is damaged". The second test for empty is
        // needed, since a text of a lone full stop has nothing left after the first step.
        if (!why.empty() && why.back() == '.') why.pop_back();
        if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] + 32);
        console.err << prefix << displayText(inputName(path)) << ": " << why << '\n';
    }
    // Runs after a failed decode too, as the warnings may tell more than the failure does.
    if (sayWarnings) sayPictureWarnings(path, file.warnings, console, command);
    return file;
}

}  // namespace tessivane::cli
