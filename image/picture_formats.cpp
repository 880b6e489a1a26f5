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

constexpr PictureFormat kFormats[] = {
    {"PCX Bitmap",
     "a PCX picture",
     {".pcx", ""},
     isPcx,
     decodeWithWarnings<decodePcx>,
     false,
     false},
    {"PNG", "a PNG picture", {".png", ""}, isPng, decodeWith<decodePng>, false, false},
    {"Windows bitmap", "a BMP picture", {".bmp", ""}, isBmp, decodeWith<decodeBmp>, false, true},
    {"Windows icon", "an icon", {".ico", ""}, isIco, decodeWith<decodeIco>, false, true},
    {"JPEG",
     "a JPEG picture",
     {".jpg", ".jpeg"},
     isJpeg,
     decodeWithWarnings<decodeJpeg>,
     true,
     false},
};

}  // namespace

std::span<const PictureFormat> pictureFormats() {
    return kFormats;
}

const PictureFormat* pictureFormatForExtension(std::string_view extension) {
    if (extension.empty()) return nullptr;
    for (const PictureFormat& format : kFormats)
        for (std::string_view own : format.extensions)
            if (own == extension) return &format;
    return nullptr;
}

const PictureFormat* pictureFormatOfContent(std::span<const std::uint8_t> head) {
    head = head.first(std::min(head.size(), kPictureSignatureBytes));
    for (const PictureFormat& format : kFormats)
        if (format.recognises(head)) return &format;
    return nullptr;
}

const PictureFormat* choosePictureFormat(std::string_view extension,
                                         std::span<const std::uint8_t> head, std::string* warning) {
    const PictureFormat* named = pictureFormatForExtension(extension);
    if (!named) return nullptr;
    // A file whose first bytes are no format's is left to its extension's reader to judge.
    if (named->recognises(head.first(std::min(head.size(), kPictureSignatureBytes)))) return named;
    const PictureFormat* held = pictureFormatOfContent(head);
    if (!held) return named;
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
