/*
 * Takes a picture file from its path to decoded pixels in two ways. loadPictureFile answers with a
 * delivery that can also mean "do nothing" or "keep the old picture", while readPictureFile checks
 * and reads the file itself, hands the bytes to decodePictureBytes, and gives a sentence for every
 * refusal. Both ways choose the format with choosePictureFormat and decode through
 * decodePictureAs, so they agree on which reader a file gets.
 */
#include "image/picture_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/ascii.h"
#include "base/file_read.h"

namespace tessivane {

std::string pictureExtension(std::string_view path) {
    // The search covers the folders too: "fonts.d/pic" gives ".d/pic", which matches no format.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    return toLowerAscii(path.substr(dot));
}

bool readsPictureExtension(std::string_view extension) {
    return pictureFormatForExtension(extension) != nullptr;
}

DecodedPicture decodePictureAs(const PictureFormat& format, std::span<const std::uint8_t> bytes) {
    DecodedPicture decoded = format.decode(bytes);
    // Callers can then append the warnings without first asking whether there is a picture.
    if (!decoded.picture) decoded.warnings.clear();
    return decoded;
}

PictureDelivery loadPictureFile(const std::string& path) {
    std::error_code error;
    // With `error` passed, a failed lookup counts as "not a regular file" instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
    const std::string extension = pictureExtension(path);
    // This also guarantees that choosePictureFormat returns a format below, where it is used
    // without a null check.
    if (!readsPictureExtension(extension)) return {};
    PictureDelivery delivery{true, std::nullopt, {}, {}};
    // The one bounded read; a file that cannot be read is refused as its extension's format
    // would refuse it.
    const FileBytes file = readBounded(path, RasterImage::kMaxFileBytes);
    std::string wrongExtension;
    const PictureFormat* format = choosePictureFormat(extension, file.bytes, &wrongExtension);
    if (!file) {
        // Any other read error leaves the limit empty, so it looks like damage to the caller.
        if (file.error == EFBIG) delivery.limit = RasterImage::kTooLargeFile;
    } else {
        DecodedPicture decoded = decodePictureAs(*format, file.bytes);
        delivery.picture = std::move(decoded.picture);
        delivery.limit = decoded.limit;
        if (!wrongExtension.empty()) delivery.warnings.push_back(std::move(wrongExtension));
        for (std::string& warning : decoded.warnings)
            delivery.warnings.push_back(std::move(warning));
    }
    // The format here is the one chosen by content: a damaged BMP named .pcx empties the preview,
    // while a damaged PCX leaves no picture and the old one stays.
    if (!delivery.picture && format->failureEmptiesPreview) delivery.picture = RasterImage{};
    return delivery;
}

namespace {

PictureFile refused(std::string why) {
    PictureFile file;
    file.failure = std::move(why);
    return file;
}

std::string systemReason(int error) {
    return std::generic_category().message(error) + ".";
}

}  // namespace

PictureFile decodePictureBytes(std::string_view extension, std::vector<std::uint8_t> bytes,
                               const PictureSizeCheck& refuseSize) {
    std::string wrongExtension;
    const PictureFormat* format = choosePictureFormat(extension, bytes, &wrongExtension);
    if (!format) {
        return refused("Tessivane reads only " + readablePictureExtensions() + " pictures.");
    }
    // Asked before decoding, so a refused size costs no pixel memory. Formats without `measure`,
    // and headers too short to give a size, go straight to the decoder.
    if (refuseSize && format->measure)
        if (const std::optional<PictureSize> size = format->measure(bytes))
            if (std::string why = refuseSize(*size); !why.empty()) return refused(std::move(why));
    DecodedPicture decoded = decodePictureAs(*format, bytes);
    // The limit is tested before the general failure, because both come without a picture and only
    // this one can say why.
    if (!decoded.picture && !decoded.limit.empty())
        return refused("It is too large: " + std::string(decoded.limit) + ".");
    if (!decoded.picture)
        return refused("It does not decode as " + std::string(format->article) + ".");
    if (decoded.picture->empty()) return refused("The picture is empty.");
    PictureFile file;
    file.picture = std::make_shared<const RasterImage>(std::move(*decoded.picture));
    // The bytes are moved only now, since the decoder and the size check read them in place.
    file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    if (!wrongExtension.empty()) file.warnings.push_back(std::move(wrongExtension));
    for (std::string& warning : decoded.warnings) file.warnings.push_back(std::move(warning));
    return file;
}

PictureFile readPictureFile(const std::string& path, const PictureSizeCheck& refuseSize) {
    if (path.empty()) return refused("No such file.");
    const std::string extension = pictureExtension(path);
    // Not blocking on the open: a FIFO named like a picture must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return refused(errno == ENOENT || errno == ENOTDIR ? "No such file." : systemReason(errno));
    }
    // Closes the descriptor on every return below, refusals included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asking the open descriptor rather than the path means the checks apply to the very file that
    // is read.
    if (::fstat(fd, &info) != 0) return refused(systemReason(errno));
    if (S_ISDIR(info.st_mode)) return refused("It is a folder, not a picture file.");
    if (!S_ISREG(info.st_mode)) return refused("It is not a regular file.");
    if (!readsPictureExtension(extension)) {
        // With an extension no reader takes, this returns the refusal that lists the readable
        // ones, so the file's bytes are never read.
        return decodePictureBytes(extension, {});
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Tested before the buffer is allocated, so the claimed size cannot ask for more than the
    // limit.
    if (size > RasterImage::kMaxFileBytes) {
        return refused("The file is larger than any picture Tessivane can hold.");
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return refused(systemReason(ENOMEM));
    }
    std::size_t done = 0;
    // One read may return less than was asked for, so it goes on from `done`; a signal's
    // interruption is simply retried.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(systemReason(errno));
        if (got == 0) break;  // shrunk while being read: decode what is there
        done += static_cast<std::size_t>(got);
    }
    // Drops the zero bytes left at the end when the file turned out shorter than its stated size.
    bytes.resize(done);
    return decodePictureBytes(extension, std::move(bytes), refuseSize);
}

}  // namespace tessivane
