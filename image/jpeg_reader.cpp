#include "image/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <cerrno>
#include <csetjmp>
#include <string>
#include <vector>

namespace tessivane {
namespace {

constexpr long kLibraryMemory = 256L << 20;
constexpr std::string_view kTooManyCoefficients =
    "a progressive JPEG that needs more than 256 MiB to decode";
// Every scan of a progressive file passes over the whole picture; encoders write a dozen, and a
// small file of thousands would keep us busy for minutes.
constexpr int kMaxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // The first warning that says the data is cut, and how many rows were out by then.
    int cutWarning = 0;
    JDIMENSION rowsBeforeCut = 0;
};

// The library goes on over data that ends early (it fills in the rest) and says so only in a
// warning, which is kept to be told.
void noteWarning(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    auto& errors = *reinterpret_cast<ErrorManager*>(cinfo->err);
    ++errors.base.num_warnings;
    const int code = errors.base.msg_code;
    if (errors.cutWarning == 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        errors.cutWarning = code;
        errors.rowsBeforeCut = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
    }
}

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
    std::vector<std::string>* warnings = nullptr;
};

// What a progressive file's coefficients take in the library: every block of every component,
// 64 two-byte coefficients each, for the whole picture.
std::uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
    std::uint64_t total = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const auto roundUp = [](std::uint64_t n, std::uint64_t to) {
            return to == 0 ? n : (n + to - 1) / to * to;
        };
        total += roundUp(comp.width_in_blocks, static_cast<std::uint64_t>(comp.h_samp_factor)) *
                 roundUp(comp.height_in_blocks, static_cast<std::uint64_t>(comp.v_samp_factor)) *
                 sizeof(JBLOCK);
    }
    return total;
}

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
    job.errors.base.emit_message = noteWarning;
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
    // A progressive file's coefficients take up to six bytes a pixel, held whole: the library
    // would refuse beyond its memory (it has no backing store). Said as a limit, before anything
    // is reserved.
    if (cinfo.progressive_mode && coefficientBytes(cinfo) > kLibraryMemory) {
        if (limit) *limit = kTooManyCoefficients;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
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
    if (job.warnings && job.errors.cutWarning != 0) {
        job.warnings->push_back(
            cinfo.progressive_mode
                ? std::string("the picture's data ends early: its last scans are missing")
                : "the picture's data ends early: " + std::to_string(job.errors.rowsBeforeCut) +
                      " of " + std::to_string(height) + " rows");
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

std::optional<RasterImage> decodeJpeg(std::span<const std::uint8_t> data, std::string_view* limit,
                                      std::vector<std::string>* warnings) {
    if (data.size() < 4) return std::nullopt;
    Job job{};
    job.warnings = warnings;
    if (!run(job, data, limit)) return std::nullopt;
    return std::move(job.image);
}

}  // namespace tessivane
