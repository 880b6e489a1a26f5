#include "image/ico_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "base/byte_fields.h"
#include "base/file_read.h"
#include "image/bmp_reader.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Real icons hold a handful of pictures; a file listing thousands of damaged large ones must not
// make us decode each of them.
constexpr std::size_t kMaxTries = 8;

struct Entry {
    std::span<const std::uint8_t> data;
    std::uint64_t area;
    unsigned depth;
    std::uint64_t side;  // of the square it is drawn onto
};

// An entry whose square could not be had is not worth decoding; this says which limit it breaks.
std::string_view squareLimit(const Entry& e) {
    const auto side = static_cast<std::int64_t>(std::min<std::uint64_t>(e.side, INT32_MAX));
    return RasterImage::limitBroken(side, side, PixelFormat::screen);
}

std::uint64_t magnitude(std::uint32_t field) {
    const std::int64_t value = static_cast<std::int32_t>(field);
    return static_cast<std::uint64_t>(value < 0 ? -value : value);
}

bool isPng(std::span<const std::uint8_t> data) {
    return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

// The directory's sizes are often wrong (and say 0 for 256); the entry's own header decides.
Entry describe(std::span<const std::uint8_t> data, std::span<const std::uint8_t> dirEntry) {
    std::uint64_t width = dirEntry[0] ? dirEntry[0] : 256;
    std::uint64_t height = dirEntry[1] ? dirEntry[1] : 256;
    unsigned depth = readLe16(dirEntry, 6);
    if (isPng(data) && data.size() >= 24) {
        width = readBe32(data, 16);
        height = readBe32(data, 20);
        depth = std::max(depth, 32u);
    } else if (data.size() >= 16 && readLe32(data) >= 40) {
        width = magnitude(readLe32(data, 4));
        height = magnitude(readLe32(data, 8)) / 2;
        depth = readLe16(data, 14);
    }
    return {data, width * height, depth, std::max(width, height)};
}

std::uint8_t overWhite(std::uint8_t color, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((color * alpha + 255 * (255 - alpha) + 127) / 255);
}

std::optional<RasterImage> whiteSquare(std::int64_t width, std::int64_t height) {
    const std::int64_t side = std::max(width, height);
    if (side < 1 || side > RasterImage::kMaxSide) return std::nullopt;
    auto picture = RasterImage::create(static_cast<std::int32_t>(side),
                                       static_cast<std::int32_t>(side), PixelFormat::screen);
    if (picture) std::fill(picture->bytes().begin(), picture->bytes().end(), std::uint8_t{255});
    return picture;
}

void put(RasterImage& picture, std::int32_t x, std::int32_t y, SplitColor color,
         std::uint8_t alpha) {
    std::uint8_t* p = picture.row(y) + 4 * static_cast<std::size_t>(x);
    p[0] = overWhite(blueOf(color), alpha);
    p[1] = overWhite(greenOf(color), alpha);
    p[2] = overWhite(redOf(color), alpha);
    p[3] = 0;
}

// Decoded straight into the square and blended there: no second picture-sized buffer.
std::optional<RasterImage> drawPng(std::span<const std::uint8_t> data) {
    const std::optional<PngSize> size = checkPngComplete(data);
    if (!size) return std::nullopt;
    auto picture = whiteSquare(size->width, size->height);
    if (!picture || !decodePngBgra(data, picture->bytes().data(), picture->stride()))
        return std::nullopt;
    for (std::uint32_t y = 0; y < size->height; ++y) {
        std::uint8_t* p = picture->row(static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < size->width; ++x, p += 4) {
            const std::uint8_t alpha = p[3];
            p[0] = overWhite(p[0], alpha);
            p[1] = overWhite(p[1], alpha);
            p[2] = overWhite(p[2], alpha);
            p[3] = 0;
        }
    }
    return picture;
}

std::optional<RasterImage> drawBitmap(std::span<const std::uint8_t> data, std::string_view* limit) {
    const auto icon = decodeIconDib(data, limit);
    if (!icon) return std::nullopt;
    const RasterImage& image = icon->image;
    auto picture = whiteSquare(image.width(), image.height());
    if (!picture) return std::nullopt;
    const std::uint8_t* alpha = icon->alpha.data();
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x)
            put(*picture, x, y, image.pixelColor(x, y), *alpha++);
    return picture;
}

}  // namespace

std::optional<RasterImage> decodeIco(std::span<const std::uint8_t> file, std::string_view* limit) {
    if (file.size() < 6 || readLe16(file) != 0) return std::nullopt;
    const std::uint32_t type = readLe16(file, 2);
    if (type != 1 && type != 2) return std::nullopt;  // icons and cursors share the layout
    const std::uint32_t count = readLe16(file, 4);
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * std::size_t{i};
        if (at + 16 > file.size()) break;
        const auto dir = file.subspan(at, 16);
        const std::uint64_t size = readLe32(dir, 8);
        const std::uint64_t offset = readLe32(dir, 12);
        if (offset >= file.size() || size == 0) continue;
        // A size running past the end of the file is cut; the entry's reader then decides (a
        // PNG checks that all of it is there).
        const std::uint64_t length = std::min<std::uint64_t>(size, file.size() - offset);
        entries.push_back(describe(
            file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)), dir));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.area != b.area ? a.area > b.area : a.depth > b.depth;
    });
    // The best entry that reads: a damaged large picture should not hide a good smaller one.
    // When nothing reads, the best entry that was too large names the limit.
    std::string_view firstLimit;
    std::set<std::pair<const std::uint8_t*, std::size_t>> tried;
    for (const Entry& entry : entries) {
        if (entry.side < 1) continue;
        if (const std::string_view broken = squareLimit(entry); !broken.empty()) {
            if (firstLimit.empty()) firstLimit = broken;
            continue;
        }
        if (!tried.emplace(entry.data.data(), entry.data.size()).second) continue;
        if (tried.size() > kMaxTries) break;
        std::string_view entryLimit;
        auto picture =
            isPng(entry.data) ? drawPng(entry.data) : drawBitmap(entry.data, &entryLimit);
        if (picture) return picture;
        if (firstLimit.empty()) firstLimit = entryLimit;
    }
    if (limit) *limit = firstLimit;
    return std::nullopt;
}

}  // namespace tessivane
