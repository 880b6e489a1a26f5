#include "cli/picture_input.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "image/picture_loader.h"

namespace tessivane::cli {

std::optional<RasterImage> loadPictureOrSay(const std::string& path, Console& console) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        console.err << "tessivane-cli: " << path << ": no such file\n";
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        console.err << "tessivane-cli: " << path << ": is a directory, not a picture\n";
        return std::nullopt;
    }
    PictureDelivery delivery = loadPictureFile(path);
    if (!delivery.delivered) {
        const std::string ext = pictureExtension(path);
        console.err << "tessivane-cli: " << path << ": not a picture file tessivane reads ("
                    << (ext.empty() ? std::string("no extension") : "extension \"" + ext + "\"")
                    << ")\n";
        return std::nullopt;
    }
    if (!delivery.picture || delivery.picture->empty()) {
        console.err << "tessivane-cli: " << path << ": the picture does not decode\n";
        return std::nullopt;
    }
    return std::move(delivery.picture);
}

}  // namespace tessivane::cli
