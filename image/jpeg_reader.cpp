#include "image/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cerrno>
#include <csetjmp>
#include <vector>

#include "base/file_read.h"

namespace tessivane {
namespace {

constexpr long kLibraryMemory = 256L << 20;
// Every scan of a progressive file passes over the whole picture; encoders write a dozen, and a
// small file of thousands would keep us busy for minutes.
constexpr int kMaxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void stayQuiet(j_common_ptr) {}

void limitScans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) jumpOut(cinfo);
}

// Everything the decode touches lives here, outside the frame that calls setjmp, so a jump out of
// the library skips no destructor.
struct Job {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    std::optional<RasterImage> image;
    std::vector<std::uint8_t> cmykRow;
};

void cmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, std::size_t width, bool inverted) {
    for (std::size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        // Adobe writes inverted CMYK: 255 means no ink.
        const unsigned c = inverted ? cmyk[0] : 255u - cmyk[0];
        const unsigned m = inverted ? cmyk[1] : 255u - cmyk[1];
        const unsigned y = inverted ? cmyk[2] : 255u - cmyk[2];
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

bool run(Job& job, std::span<const std::uint8_t> data, std::string_view* limit) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = jumpOut;
    job.errors.base.output_message = stayQuiet;
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        job.image.reset();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kLibraryMemory;
    job.progress.progress_monitor = limitScans;
    cinfo.progress = &job.progress;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    const std::uint64_t width = cinfo.image_width;
    const std::uint64_t height = cinfo.image_height;
    const std::string_view broken = RasterImage::limitBroken(
        static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), PixelFormat::rgb24);
    if (width < 1 || height < 1 || !broken.empty()) {
        if (limit && !broken.empty()) *limit = broken;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A progressive file's coefficients take six bytes a pixel: the library refuses beyond this
    // (it has no backing store), before we reserve the picture itself.
    jpeg_start_decompress(&cinfo);
    job.image = RasterImage::create(static_cast<std::int32_t>(width),
                                    static_cast<std::int32_t>(height), PixelFormat::rgb24);
    if (!job.image) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cmyk) job.cmykRow.resize(static_cast<std::size_t>(width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* row = job.image->row(static_cast<std::int32_t>(cinfo.output_scanline));
        JSAMPROW target = cmyk ? job.cmykRow.data() : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
        if (cmyk)
            cmykToBgr(job.cmykRow.data(), row, static_cast<std::size_t>(width),
                      cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

std::optional<RasterImage> decodeJpeg(std::span<const std::uint8_t> data, std::string_view* limit) {
    if (data.size() < 4) return std::nullopt;
    Job job{};
    if (!run(job, data, limit)) return std::nullopt;
    return std::move(job.image);
}

std::optional<RasterImage> readJpegFile(const std::string& path, std::string_view* limit) {
    const FileBytes file = readBounded(path, RasterImage::kMaxFileBytes);
    if (!file) {
        if (limit && file.error == EFBIG) *limit = RasterImage::kTooLargeFile;
        return std::nullopt;
    }
    return decodeJpeg(file.bytes, limit);
}

}  // namespace tessivane
