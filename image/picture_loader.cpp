#include "image/picture_loader.h"

#include <filesystem>

#include "base/ascii.h"
#include "image/bmp_reader.h"
#include "image/ico_reader.h"
#include "image/jpeg_reader.h"
#include "image/pcx_reader.h"

namespace tessivane {

std::string pictureExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    return toLowerAscii(path.substr(dot));
}

PictureDelivery loadPictureFile(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
    const std::string extension = pictureExtension(path);
    if (extension == ".bmp") {
        // An unreadable bitmap still empties the preview.
        return {true, readBmpFile(path).value_or(RasterImage{})};
    }
    if (extension == ".ico") return {true, readIcoFile(path).value_or(RasterImage{})};
    if (extension == ".pcx") {
        PcxReader reader;
        reader.loadFromFile(path);
        return {true, reader.takeImage()};
    }
    if (extension == ".jpg" || extension == ".jpeg") return {true, readJpegFile(path)};
    return {};
}

}  // namespace tessivane
