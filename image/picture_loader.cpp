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
#include "image/bmp_reader.h"
#include "image/ico_reader.h"
#include "image/jpeg_reader.h"
#include "image/pcx_reader.h"
#include "image/png_codec.h"

namespace tessivane {

std::string pictureExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    return toLowerAscii(path.substr(dot));
}

bool readsPictureExtension(std::string_view extension) {
    return extension == ".pcx" || extension == ".png" || extension == ".bmp" ||
           extension == ".ico" || extension == ".jpg" || extension == ".jpeg";
}

PictureDelivery loadPictureFile(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
    const std::string extension = pictureExtension(path);
    PictureDelivery delivery{true, std::nullopt, {}};
    if (extension == ".bmp") {
        // An unreadable bitmap still empties the preview.
        delivery.picture = readBmpFile(path, &delivery.limit).value_or(RasterImage{});
    } else if (extension == ".ico") {
        delivery.picture = readIcoFile(path, &delivery.limit).value_or(RasterImage{});
    } else if (extension == ".pcx") {
        PcxReader reader;
        reader.loadFromFile(path);
        delivery.picture = reader.takeImage();
        delivery.limit = reader.limit();
    } else if (extension == ".jpg" || extension == ".jpeg") {
        delivery.picture = readJpegFile(path, &delivery.limit);
    } else if (extension == ".png") {
        delivery.picture = readPngFile(path, &delivery.limit);
    } else {
        return {};
    }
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

PictureFile decodePictureBytes(std::string_view extension, std::vector<std::uint8_t> bytes) {
    std::optional<RasterImage> picture;
    std::string_view limit;
    const char* kind = nullptr;
    if (extension == ".pcx") {
        picture = decodePcx(bytes, &limit);
        kind = "a PCX picture";
    } else if (extension == ".bmp") {
        picture = decodeBmp(bytes, &limit);
        kind = "a BMP picture";
    } else if (extension == ".ico") {
        picture = decodeIco(bytes, &limit);
        kind = "an icon";
    } else if (extension == ".jpg" || extension == ".jpeg") {
        picture = decodeJpeg(bytes, &limit);
        kind = "a JPEG picture";
    } else if (extension == ".png") {
        picture = decodePng(bytes, &limit);
        kind = "a PNG picture";
    } else {
        return refused("Tessivane reads only .pcx, .png, .bmp, .ico, .jpg and .jpeg pictures.");
    }
    if (!picture && !limit.empty()) return refused("It is too large: " + std::string(limit) + ".");
    if (!picture) return refused(std::string("It does not decode as ") + kind + ".");
    if (picture->empty()) return refused("The picture is empty.");
    PictureFile file;
    file.picture = std::make_shared<const RasterImage>(std::move(*picture));
    file.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return file;
}

PictureFile readPictureFile(const std::string& path) {
    if (path.empty()) return refused("No such file.");
    const std::string extension = pictureExtension(path);
    // Not blocking on the open: a FIFO named like a picture must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return refused(errno == ENOENT || errno == ENOTDIR ? "No such file." : systemReason(errno));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return refused(systemReason(errno));
    if (S_ISDIR(info.st_mode)) return refused("It is a folder, not a picture file.");
    if (!S_ISREG(info.st_mode)) return refused("It is not a regular file.");
    if (!readsPictureExtension(extension)) {
        return decodePictureBytes(extension, {});
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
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
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(systemReason(errno));
        if (got == 0) break;  // shrunk while being read: decode what is there
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return decodePictureBytes(extension, std::move(bytes));
}

}  // namespace tessivane
