/*
 * Tells picture formats apart by their first bytes, reads the size their headers claim, and ties
 * each format to its decoder in one constant table. Lookups by extension or by content walk that
 * table in order and hand out pointers into it, which stay valid for the whole run.
 * choosePictureFormat joins the two: the extension decides whether a file is accepted at all, then
 * the content can move it to another decoder. The extension lists for messages and help are built
 * from the same rows.
 */
#include "image/picture_formats.h"

#include <algorithm>

#include "image/bmp_reader.h"
#include "image/ico_reader.h"
#include "image/jpeg_reader.h"
#include "image/pcx_reader.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

bool startsWith(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> bytes) {
    // The size test comes first because std::equal reads as many bytes of `head` as the pattern
    // has.
    return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
}

// PCX has no signature, only a manufacturer byte of 10, a version up to 5 and an encoding of 0
// or 1; the bits per pixel narrow it further.
bool isPcx(std::span<const std::uint8_t> head) {
    return head.size() >= 4 && head[0] == 10 && head[1] <= 5 && head[2] <= 1 &&
           (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8);
}
bool isPng(std::span<const std::uint8_t> head) {
    return startsWith(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}
// "BM" alone is too common a start for text; the reserved bytes are zero and the pixels start
// after the smallest header.
bool isBmp(std::span<const std::uint8_t> head) {
    if (!startsWith(head, {'B', 'M'}) || head.size() < 14) return false;
    // The top byte is widened before its shift, since an int shifted by 24 could reach the sign
    // bit.
    const std::uint32_t pixelsAt =
        head[10] | (head[11] << 8) | (head[12] << 16) | (std::uint32_t{head[13]} << 24);
    return (head[6] | head[7] | head[8] | head[9]) == 0 && pixelsAt >= 14 + 12;
}
// Reserved 0, type 1 (an icon, not a cursor), at least one entry.
bool isIco(std::span<const std::uint8_t> head) {
    return startsWith(head, {0, 0, 1, 0}) && head.size() >= 6 && (head[4] | head[5]) != 0;
}
bool isJpeg(std::span<const std::uint8_t> head) {
    return startsWith(head, {0xFF, 0xD8, 0xFF});
}

// These four readers do no bounds check, so the caller tests the size first. Bytes 40 01 (hex)
// give 0x0140, which is 320.
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (std::uint32_t{b[at + 1]} << 8);
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 8) | b[at + 1];
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (be16(b, at) << 16) | be16(b, at + 2);
}

std::optional<PictureSize> pcxSize(std::span<const std::uint8_t> file) {
    if (file.size() < 12) return std::nullopt;
    // The header holds the first and last column and row, both inclusive, hence the + 1: 0 to 319
    // makes 320. In 64 bits a last column before the first gives zero or less, not a huge wrapped
    // number: 10 to 5 gives -4.
    return PictureSize{std::int64_t{le16(file, 8)} - le16(file, 4) + 1,
                       std::int64_t{le16(file, 10)} - le16(file, 6) + 1};
}
std::optional<PictureSize> pngSize(std::span<const std::uint8_t> file) {
    // The width and height end at byte 24. The signature is tested here too because a file no
    // format recognises still arrives by its extension.
    if (file.size() < 24 || !isPng(file)) return std::nullopt;
    return PictureSize{be32(file, 16), be32(file, 20)};
}
std::optional<PictureSize> bmpSize(std::span<const std::uint8_t> file) {
    if (file.size() < 26) return std::nullopt;
    // The 12-byte info header holds 16-bit sizes; otherwise they are read as signed 32-bit
    // numbers.
    if (le32(file, 14) == 12) return PictureSize{le16(file, 18), le16(file, 20)};
    const auto height = static_cast<std::int32_t>(le32(file, 22));
    // A negative height marks rows stored from the top, so only its magnitude counts. It is
    // negated in 64 bits because -2147483648 has no positive 32-bit counterpart.
    return PictureSize{static_cast<std::int32_t>(le32(file, 18)),
                       height < 0 ? -std::int64_t{height} : std::int64_t{height}};
}
// The first frame header among the markers.
std::optional<PictureSize> jpegSize(std::span<const std::uint8_t> file) {
    std::size_t at = 2;
    // A frame header's size ends nine bytes from its start: marker 2, length 2, precision 1,
    // height 2, width 2.
    while (at + 9 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        // C4, C8 and CC lie inside the range of frame markers but do not start a frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return PictureSize{be16(file, at + 7), be16(file, at + 5)};
        // The length counts its own two bytes but not the marker, so 16 moves on by 18. Even a
        // length of 0 advances by 2, so the loop ends.
        at += 2 + be16(file, at + 2);
    }
    return std::nullopt;
}

// Wraps a decoder that reports through out-parameters as a plain function of the one type the
// table's `decode` can point to.
template <auto decoder>
DecodedPicture decodeWith(std::span<const std::uint8_t> file) {
    DecodedPicture out;
    out.picture = decoder(file, &out.limit);
    return out;
}

template <auto decoder>
DecodedPicture decodeWithWarnings(std::span<const std::uint8_t> file) {
    DecodedPicture out;
    out.picture = decoder(file, &out.limit, &out.warnings);
    return out;
}

// PCX first: the format the engines embed, and the dialog's first filter.
constexpr PictureFormat kFormats[] = {
    {.name = "PCX Bitmap",
     .article = "a PCX picture",
     .extensions = {".pcx", ""},
     .recognises = isPcx,
     .decode = decodeWithWarnings<decodePcx>,
     .measure = pcxSize,
     .decodesSlowly = false,
     .failureEmptiesPreview = false},
    {.name = "PNG",
     .article = "a PNG picture",
     .extensions = {".png", ""},
     .recognises = isPng,
     .decode = decodeWith<decodePng>,
     .measure = pngSize,
     .decodesSlowly = false,
     .failureEmptiesPreview = false},
    {.name = "Windows bitmap",
     .article = "a BMP picture",
     .extensions = {".bmp", ""},
     .recognises = isBmp,
     .decode = decodeWith<decodeBmp>,
     .measure = bmpSize,
     .decodesSlowly = false,
     .failureEmptiesPreview = true},
    {.name = "Windows icon",
     .article = "an icon",
     .extensions = {".ico", ""},
     .recognises = isIco,
     .decode = decodeWith<decodeIco>,
     .measure = nullptr,
     .decodesSlowly = false,
     .failureEmptiesPreview = true},
    {.name = "JPEG",
     .article = "a JPEG picture",
     .extensions = {".jpg", ".jpeg"},
     .recognises = isJpeg,
     .decode = decodeWithWarnings<decodeJpeg>,
     .measure = jpegSize,
     .decodesSlowly = true,
     .failureEmptiesPreview = false},
};

}  // namespace

std::span<const PictureFormat> pictureFormats() {
    return kFormats;
}

const PictureFormat* pictureFormatForExtension(std::string_view extension) {
    // An empty extension would otherwise match the unused "" slot of the first row and be taken
    // for PCX.
    if (extension.empty()) return nullptr;
    for (const PictureFormat& format : kFormats)
        for (std::string_view own : format.extensions)
            if (own == extension) return &format;
    return nullptr;
}

const PictureFormat* pictureFormatOfContent(std::span<const std::uint8_t> head) {
    // Callers may pass a whole file; the tests see only the signature bytes. The first row to
    // claim them wins, so the table's order matters.
    head = head.first(std::min(head.size(), kPictureSignatureBytes));
    for (const PictureFormat& format : kFormats)
        if (format.recognises(head)) return &format;
    return nullptr;
}

const PictureFormat* choosePictureFormat(std::string_view extension,
                                         std::span<const std::uint8_t> head, std::string* warning) {
    const PictureFormat* named = pictureFormatForExtension(extension);
    // The content is not consulted for an extension without a row: a PNG named .txt is turned
    // down.
    if (!named) return nullptr;
    // A file whose first bytes are no format's is left to its extension's reader to judge.
    if (named->recognises(head.first(std::min(head.size(), kPictureSignatureBytes)))) return named;
    const PictureFormat* held = pictureFormatOfContent(head);
    if (!held) return named;
    // `warning` is written only on this path, so a caller can start with an empty string and test
    // it afterwards.
    if (warning)
        *warning = "it holds " + std::string(held->article) + ", not what its extension " +
                   std::string(extension) + " says";
    return held;
}

std::string readablePictureExtensions() {
    std::vector<std::string_view> all;
    for (const PictureFormat& format : kFormats)
        for (std::string_view extension : format.extensions)
            if (!extension.empty()) all.push_back(extension);
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Collecting the list first makes the last item known: of six, items 1 to 4 follow a comma
        // and item 5 follows "and".
        if (i > 0) text += i + 1 == all.size() ? " and " : ", ";
        text += all[i];
    }
    return text;
}

std::string pictureExtensionsForHelp() {
    std::string text = "(";
    for (const PictureFormat& format : kFormats)
        for (std::string_view extension : format.extensions)
            if (!extension.empty()) {
                if (text.size() > 1) text += ", ";
                text += extension;
            }
    return text + ")";
}

}  // namespace tessivane
