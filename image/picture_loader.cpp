#include "image/picture_loader.h"

#include <filesystem>

#include "image/bmp_reader.h"
#include "image/ico_reader.h"
#include "image/jpeg_reader.h"
#include "image/pcx_reader.h"

namespace tessivane {

std::string pictureExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(path.substr(dot));
    // Only A-Z: other bytes of an 8-bit name stay as they are.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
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
