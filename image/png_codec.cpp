#include "image/png_codec.h"

#include <immintrin.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/byte_fields.h"
#include "base/file_read.h"
#include "image/writeback.h"

namespace tessivane {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint64_t kDeflateBestRatio = 1032;

unsigned channelsOf(unsigned colorType) {
    switch (colorType) {
        case 0:  // grey
        case 3:  // palette
            return 1;
        case 2:  // RGB
            return 3;
        case 4:  // grey and alpha
            return 2;
        case 6:  // RGBA
            return 4;
        default:
            return 0;
    }
}

}  // namespace

std::optional<PngSize> checkPngComplete(std::span<const std::uint8_t> data) {
    if (data.size() < 8 + 12 + 13 || std::memcmp(data.data(), kSignature, 8) != 0)
        return std::nullopt;
    if (readBe32(data, 8) != 13 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const PngSize size{readBe32(data, 16), readBe32(data, 20)};
    const unsigned depth = data[24];
    const unsigned channels = channelsOf(data[25]);
    if (size.width < 1 || size.height < 1 || channels == 0 || depth < 1 || depth > 16)
        return std::nullopt;
    std::uint64_t imageData = 0;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        if (data.size() - at < 12) return std::nullopt;
        const std::uint64_t length = readBe32(data, at);
        if (length > data.size() - at - 12) return std::nullopt;  // the chunk is cut
        const std::uint8_t* type = data.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) imageData += length;
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + static_cast<std::size_t>(length);
    }
    // The filtered rows without their filter bytes: fewer than any interlaced or plain layout has.
    const std::uint64_t rawBytes =
        (std::uint64_t{size.width} * channels * depth + 7) / 8 * size.height;
    if (imageData < rawBytes / kDeflateBestRatio) return std::nullopt;
    return size;
}

std::optional<RgbaPixels> decodePngRgba(std::span<const std::uint8_t> data) {
    const std::optional<PngSize> size = checkPngComplete(data);
    if (!size || !RasterImage::limitBroken(size->width, size->height, PixelFormat::screen).empty())
        return std::nullopt;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    RgbaPixels out;
    try {
        out.rgba.resize(PNG_IMAGE_SIZE(png));
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return std::nullopt;
    }
    if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    out.width = static_cast<std::int32_t>(png.width);
    out.height = static_cast<std::int32_t>(png.height);
    return out;
}

std::optional<RasterImage> decodePng(std::span<const std::uint8_t> data, std::string_view* limit) {
    // A header beyond our limits is said to be so even when the rest is cut or hollow (as a
    // bomb's is): the size is the first thing wrong with it.
    if (data.size() >= 8 + 12 + 13 && std::memcmp(data.data(), kSignature, 8) == 0 &&
        std::memcmp(data.data() + 12, "IHDR", 4) == 0) {
        const std::uint32_t width = readBe32(data, 16), height = readBe32(data, 20);
        if (const std::string_view broken =
                RasterImage::limitBroken(width, height, PixelFormat::rgb24);
            !broken.empty()) {
            if (limit) *limit = broken;
            return std::nullopt;
        }
    }
    const std::optional<PngSize> size = checkPngComplete(data);
    if (!size) return std::nullopt;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const PixelFormat format = alpha ? PixelFormat::rgba32 : PixelFormat::rgb24;
    if (const std::string_view broken = RasterImage::limitBroken(png.width, png.height, format);
        !broken.empty()) {
        if (limit) *limit = broken;
        png_image_free(&png);
        return std::nullopt;
    }
    std::optional<RasterImage> image = RasterImage::create(
        static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height), format);
    if (!image) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!png_image_finish_read(&png, nullptr, image->bytes().data(),
                               static_cast<png_int_32>(image->stride()), nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

bool decodePngBgra(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::size_t stride) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return false;
    png.format = PNG_FORMAT_BGRA;
    const bool read =
        png_image_finish_read(&png, nullptr, pixels, static_cast<png_int_32>(stride), nullptr) != 0;
    png_image_free(&png);
    return read;
}

namespace {

// Everything the row writer needs, outside the frame that calls setjmp, so a jump out of libpng
// skips no destructor.
struct WriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    std::uint64_t written = 0, handedOn = 0;
    std::jmp_buf jump;
    std::string failure;
};

[[noreturn]] void writeFailed(png_structp png, png_const_charp message) {
    auto* job = static_cast<WriteJob*>(png_get_error_ptr(png));
    if (job->failure.empty())
        job->failure = message && *message ? message : "libpng could not write the picture";
    std::longjmp(job->jump, 1);
}
void stayQuiet(png_structp, png_const_charp) {}

// The system's reason for a failed write, rather than libpng's "Write Error".
void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, job->file) != length) {
        job->failure = std::strerror(errno);
        png_error(png, "write error");
    }
    job->written += length;
    if (job->written - job->handedOn >= kWritebackBytes) {
        startWriteback(::fileno(job->file), job->handedOn, job->written - job->handedOn);
        job->handedOn = job->written;
    }
}
void flushData(png_structp) {}

// How a picture goes into the file: its header, and the rows as libpng takes them.
struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    std::vector<png_color> palette;  // palette pictures only
    // A tRNS chunk: the opacities of the palette's first colours, up to the last below 255.
    std::vector<png_byte> opacity;
    int level = Z_BEST_SPEED;
    std::span<const PngText> texts;
};

// Hands libpng one row at a time: the row, or nullptr when there is none (a short picture).
using PngRowSource = std::function<const std::uint8_t*()>;

bool writeRows(WriteJob& job, const PngLayout& layout, const PngRowSource& nextRow) {
    if (setjmp(job.jump)) return false;
    png_set_write_fn(job.png, &job, writeData, flushData);
    png_set_IHDR(job.png, job.info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(job.png, job.info, layout.palette.data(),
                     static_cast<int>(layout.palette.size()));
    if (!layout.opacity.empty())
        png_set_tRNS(job.png, job.info, layout.opacity.data(),
                     static_cast<int>(layout.opacity.size()), nullptr);
    std::vector<png_text> texts(layout.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i].compression = PNG_ITXT_COMPRESSION_NONE;
        texts[i].key = const_cast<png_charp>(layout.texts[i].keyword.c_str());
        texts[i].text = const_cast<png_charp>(layout.texts[i].text.c_str());
        texts[i].itxt_length = layout.texts[i].text.size();
    }
    if (!texts.empty())
        png_set_text(job.png, job.info, texts.data(), static_cast<int>(texts.size()));
    // A picture we write is looked at, not archived: speed over the last few per cent of size.
    // Trying every filter on every row is most of the work at libpng's default, and saves little
    // on drawn text or decoded pictures; a fixed filter and a fast level keep the size near.
    png_set_compression_level(job.png, layout.level);
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // Large IDAT chunks: fewer writes and chunk headers for large pictures.
    png_set_compression_buffer_size(job.png, 256 << 10);
    png_write_info(job.png, job.info);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = nextRow();
        if (!row) {
            job.failure = "the picture ended early";
            return false;
        }
        png_write_row(job.png, row);
    }
    png_write_end(job.png, job.info);
    return true;
}

std::string writePng(std::FILE* file, const PngLayout& layout, const PngRowSource& nextRow) {
    WriteJob job;
    job.file = file;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, writeFailed, stayQuiet);
    if (!job.png) return "not enough memory";
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_write_struct(&job.png, nullptr);
        return "not enough memory";
    }
    const bool written = writeRows(job, layout, nextRow);
    png_destroy_write_struct(&job.png, &job.info);
    return written ? std::string{} : job.failure;
}

// Deflate saves next to nothing on noise and takes the most of the time on it; a sample of the
// first rows tells such a picture, whose blocks are then stored as they are.
int levelFor(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t kSampleBytes = 128 << 10;
    size = std::min(size, kSampleBytes);
    if (size < 4096) return Z_BEST_SPEED;
    uLongf packed = compressBound(static_cast<uLong>(size));
    std::vector<Bytef> out;
    try {
        out.resize(packed);
    } catch (const std::bad_alloc&) {
        return Z_BEST_SPEED;
    }
    if (compress2(out.data(), &packed, bytes, static_cast<uLong>(size), Z_BEST_SPEED) != Z_OK)
        return Z_BEST_SPEED;
    return packed * 100 >= size * 97 ? Z_NO_COMPRESSION : Z_BEST_SPEED;
}

int bitDepthFor(std::size_t colors) {
    return colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
}

// Makes each band on a second thread while the band before is packed: the picture's decoding
// overlaps deflate and the writes. A band must stay valid until the second take after its own,
// as nextRgbBand's do. Without a thread to be had each band is made when taken.
class BandsAhead {
  public:
    using Next = std::function<PictureRows::Band()>;
    // With `ahead` false every band is made when it is taken, for rows whose band is valid only
    // until the next call (nextBand).
    BandsAhead(Next next, bool ahead) : next_(std::move(next)) {
        if (!ahead) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    BandsAhead(const BandsAhead&) = delete;
    BandsAhead& operator=(const BandsAhead&) = delete;
    ~BandsAhead() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    PictureRows::Band take() {
        if (ended_) return {};
        if (!thread_.joinable()) return make();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_.has_value(); });
        const PictureRows::Band band = *ready_;
        ready_.reset();
        ended_ = band.count == 0;  // the thread has stopped making bands
        wanted_ = true;  // the band before this one is done with: the next may take its place
        lock.unlock();
        changed_.notify_all();
        return band;
    }

  private:
    PictureRows::Band make() {
        try {
            return next_();
        } catch (const std::bad_alloc&) {
            return {};  // taken as the end of the rows, which the writer reports
        }
    }
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return wanted_ || stop_; });
            if (stop_) return;
            wanted_ = false;
            lock.unlock();
            const PictureRows::Band band = make();
            lock.lock();
            ready_ = band;
            lock.unlock();
            changed_.notify_all();
            lock.lock();
            if (band.count == 0) return;
        }
    }

    Next next_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<PictureRows::Band> ready_;
    bool wanted_ = true;
    bool stop_ = false;
    bool ended_ = false;  // the taking side's own
};

// The rows of a picture handed out a band at a time, a row at a time.
class BandRows {
  public:
    BandRows(BandsAhead& bands, std::size_t rowBytes) : bands_(bands), rowBytes_(rowBytes) {}
    PictureRows::Band first() {
        band_ = bands_.take();
        return band_;
    }
    const std::uint8_t* next() {
        if (done_ == band_.count) {
            band_ = bands_.take();
            done_ = 0;
            if (band_.count == 0) return nullptr;
        }
        return band_.rows + done_++ * rowBytes_;
    }

  private:
    BandsAhead& bands_;
    PictureRows::Band band_;
    std::size_t rowBytes_;
    std::size_t done_ = 0;
};

constexpr std::uint32_t kAdlerBase = 65521;

__attribute__((target("avx2"))) std::uint64_t laneSum(__m256i v) {
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    std::uint64_t total = 0;
    for (const std::uint32_t lane : lanes) total += lane;
    return total;
}

// 32 bytes at a time: the sum of the bytes from SAD against zero, the weighted sum (32 for the
// first byte down to 1 for the last) from a multiply-add, and 32 times the running sum before
// each step; reduced modulo 65521 after at most 173 steps, before anything can overflow.
__attribute__((target("avx2"))) std::uint32_t adlerAvx2(std::uint32_t adler,
                                                        const std::uint8_t* bytes,
                                                        std::size_t size) {
    std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (size >= 32) {
        const std::size_t steps = std::min<std::size_t>(size / 32, 173);
        __m256i v1 = _mm256_setr_epi32(static_cast<int>(s1), 0, 0, 0, 0, 0, 0, 0);
        __m256i v2 = _mm256_setr_epi32(static_cast<int>(s2), 0, 0, 0, 0, 0, 0, 0);
        __m256i before = zero;
        for (std::size_t i = 0; i < steps; ++i, bytes += 32) {
            const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
            before = _mm256_add_epi32(before, v1);
            v1 = _mm256_add_epi32(v1, _mm256_sad_epu8(data, zero));
            v2 = _mm256_add_epi32(v2, _mm256_madd_epi16(_mm256_maddubs_epi16(data, weights), ones));
        }
        size -= steps * 32;
        v2 = _mm256_add_epi32(v2, _mm256_slli_epi32(before, 5));
        s1 = static_cast<std::uint32_t>(laneSum(v1) % kAdlerBase);
        s2 = static_cast<std::uint32_t>(laneSum(v2) % kAdlerBase);
    }
    for (; size > 0; --size, ++bytes) {
        s1 += *bytes;
        s2 += s1;
    }
    return (s2 % kAdlerBase) << 16 | (s1 % kAdlerBase);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

// An RGB picture whose blocks are stored, written without libpng or deflate: each row (its filter
// byte and its pixels) goes into stored blocks of at most 65535 bytes, gathered into IDAT chunks
// of about 1 MiB; `adler` is the checksum of all the rows, read once the last is taken.
std::string writeStoredPng(std::FILE* file, const PngLayout& layout, std::size_t rowBytes,
                           BandRows& bands, const uLong& adler) {
    std::uint64_t written = 0, handedOn = 0;
    std::vector<std::uint8_t> chunk;
    const auto put = [&](const std::uint8_t* bytes, std::size_t n) {
        if (std::fwrite(bytes, 1, n, file) != n) return false;
        written += n;
        if (written - handedOn >= kWritebackBytes) {
            startWriteback(::fileno(file), handedOn, written - handedOn);
            handedOn = written;
        }
        return true;
    };
    const auto be32 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
        to.insert(to.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                             std::uint8_t(v)});
    };
    // `chunk` holds the type and the data; the length before them and the CRC after.
    const auto putChunk = [&] {
        std::vector<std::uint8_t> length;
        be32(length, static_cast<std::uint32_t>(chunk.size() - 4));
        std::vector<std::uint8_t> crc;
        be32(crc, static_cast<std::uint32_t>(crc32_z(0, chunk.data(), chunk.size())));
        const bool ok =
            put(length.data(), 4) && put(chunk.data(), chunk.size()) && put(crc.data(), 4);
        chunk.assign({'I', 'D', 'A', 'T'});
        return ok;
    };
    const auto failed = [] {
        return std::string(errno ? std::strerror(errno) : "the bytes were refused");
    };
    try {
        chunk.reserve((1 << 20) + 65536 + 16);
        errno = 0;
        if (!put(kSignature, sizeof kSignature)) return failed();
        chunk.assign({'I', 'H', 'D', 'R'});
        be32(chunk, layout.width);
        be32(chunk, layout.height);
        chunk.insert(chunk.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
        if (!putChunk()) return failed();
        chunk.insert(chunk.end(), {0x78, 0x01});  // deflate, a 32 KiB window, no dictionary
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            const std::uint8_t* row = bands.next();
            if (!row) return "the picture ended early";
            // The filter byte (none) and the row, cut where a stored block must end.
            std::size_t done = 0;
            bool filterByte = true;
            while (filterByte || done < rowBytes) {
                const std::size_t n = std::min<std::size_t>(rowBytes - done, 65535 - filterByte);
                const bool last = y + 1 == layout.height && done + n == rowBytes;
                const auto size = static_cast<std::uint16_t>(n + filterByte);
                chunk.insert(chunk.end(),
                             {std::uint8_t(last), std::uint8_t(size), std::uint8_t(size >> 8),
                              std::uint8_t(~size), std::uint8_t(~size >> 8)});
                if (filterByte) chunk.push_back(0);
                chunk.insert(chunk.end(), row + done, row + done + n);
                done += n;
                filterByte = false;
                if (chunk.size() >= (1 << 20) && !putChunk()) return failed();
            }
        }
        if (bands.next() != nullptr) return "the picture has more rows than it says";
        be32(chunk, static_cast<std::uint32_t>(adler));
        if (!putChunk()) return failed();
        chunk.assign({'I', 'E', 'N', 'D'});
        if (!putChunk()) return failed();
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    }
    return {};
}

// An RGBA picture's colours when there are at most 256 of them: those with some transparency
// first (so the tRNS chunk is short), each colour a 32-bit key in the pixels' byte order.
class RgbaPalette {
  public:
    static constexpr std::size_t kMaxColors = 256;

    // False once a 257th colour is seen.
    bool collect(const RgbaPixels& image) {
        const auto width = static_cast<std::size_t>(image.width);
        const std::uint8_t* previousRow = nullptr;
        std::uint32_t last = 0;
        bool any = false;
        for (std::int32_t y = 0; y < image.height; ++y) {
            const std::uint8_t* row = image.rgba.data() + y * width * 4;
            // Enlarged text repeats each row and each pixel: those are seen once.
            if (previousRow && std::memcmp(row, previousRow, width * 4) == 0) continue;
            previousRow = row;
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t key = keyAt(row, x);
                if (any && key == last) continue;
                any = true;
                last = key;
                if (find(key) < 0) {
                    if (colors_.size() == kMaxColors) return false;
                    insert(key, static_cast<int>(colors_.size()));
                    colors_.push_back(key);
                }
            }
        }
        // Reordered, transparent colours first, by value otherwise: the same pixels give the
        // same file.
        std::sort(colors_.begin(), colors_.end(), [](std::uint32_t a, std::uint32_t b) {
            const bool aSeeThrough = alphaOf(a) != 255, bSeeThrough = alphaOf(b) != 255;
            return aSeeThrough != bSeeThrough ? aSeeThrough : a < b;
        });
        slots_.fill(kEmpty);
        for (std::size_t i = 0; i < colors_.size(); ++i) insert(colors_[i], static_cast<int>(i));
        return true;
    }

    PngLayout layout(const RgbaPixels& image) const {
        PngLayout layout;
        layout.width = static_cast<std::uint32_t>(image.width);
        layout.height = static_cast<std::uint32_t>(image.height);
        layout.colorType = PNG_COLOR_TYPE_PALETTE;
        layout.bitDepth = bitDepthFor(colors_.size());
        for (const std::uint32_t key : colors_) {
            std::uint8_t c[4];
            std::memcpy(c, &key, 4);
            layout.palette.push_back({c[0], c[1], c[2]});
            if (c[3] != 255) layout.opacity.push_back(c[3]);
        }
        return layout;
    }

    // One row as palette indices packed at `bitDepth` bits, first pixel in the high bits.
    void indexRow(const std::uint8_t* row, std::size_t width, int bitDepth,
                  std::uint8_t* out) const {
        const int perByte = 8 / bitDepth;
        std::memset(out, 0, (width * static_cast<std::size_t>(bitDepth) + 7) / 8);
        std::uint32_t last = keyAt(row, 0);
        int index = find(last);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t key = keyAt(row, x);
            if (key != last) last = key, index = find(key);
            const int shift = 8 - bitDepth * (1 + static_cast<int>(x % perByte));
            out[x / perByte] |= static_cast<std::uint8_t>(index << shift);
        }
    }

  private:
    static constexpr int kEmpty = -1;
    static constexpr std::size_t kSlots = 1024;  // a power of two, well above kMaxColors

    static std::uint32_t keyAt(const std::uint8_t* row, std::size_t x) {
        std::uint32_t key;
        std::memcpy(&key, row + 4 * x, 4);
        return key;
    }
    static std::uint8_t alphaOf(std::uint32_t key) {
        std::uint8_t c[4];
        std::memcpy(c, &key, 4);
        return c[3];
    }
    static std::size_t slotOf(std::uint32_t key) {
        return (key * 2654435761u) >> 22;  // the top ten bits of a Fibonacci hash
    }
    int find(std::uint32_t key) const {
        for (std::size_t s = slotOf(key);; s = (s + 1) % kSlots) {
            if (slots_[s] == kEmpty) return -1;
            if (keys_[s] == key) return slots_[s];
        }
    }
    void insert(std::uint32_t key, int index) {
        std::size_t s = slotOf(key);
        while (slots_[s] != kEmpty) s = (s + 1) % kSlots;
        keys_[s] = key;
        slots_[s] = index;
    }

    std::vector<std::uint32_t> colors_;
    std::array<std::uint32_t, kSlots> keys_{};
    std::array<int, kSlots> slots_ = [] {
        std::array<int, kSlots> empty;
        empty.fill(kEmpty);
        return empty;
    }();
};

}  // namespace

std::uint32_t adler32Sum(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size) {
    if (kHaveAvx2) return adlerAvx2(adler, bytes, size);
    return static_cast<std::uint32_t>(adler32_z(adler, bytes, size));
}

std::string encodePng(const RasterImage& image, std::FILE* file) {
    if (image.empty()) return "the picture is empty";
    RasterRows rows(image);
    return encodePng(rows, file);
}

std::string encodePng(PictureRows& rows, std::FILE* file) {
    if (rows.width() < 1 || rows.height() < 1) return "the picture is empty";
    PngLayout layout;
    layout.width = static_cast<std::uint32_t>(rows.width());
    layout.height = static_cast<std::uint32_t>(rows.height());
    const PixelFormat format = rows.pixelFormat();
    if (format == PixelFormat::indexed1 || format == PixelFormat::indexed4 ||
        format == PixelFormat::indexed8) {
        // An indexed picture's rows are laid out as a palette PNG's already.
        layout.colorType = PNG_COLOR_TYPE_PALETTE;
        layout.bitDepth = format == PixelFormat::indexed1   ? 1
                          : format == PixelFormat::indexed4 ? 4
                                                            : 8;
        for (const Rgb& c : rows.palette()) layout.palette.push_back({c.red, c.green, c.blue});
        BandsAhead ahead([&] { return rows.nextBand(); }, false);
        BandRows bands(ahead, rows.stride());
        const PictureRows::Band first = bands.first();
        layout.level = levelFor(first.rows, first.count * rows.stride());
        return writePng(file, layout, [&] { return bands.next(); });
    }
    if (format == PixelFormat::rgba32) {
        // Alpha is part of the picture as the program sees it (it decides what convert makes
        // transparent), so it is written, not dropped as an RGB PNG would drop it.
        layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        const auto width = static_cast<std::size_t>(rows.width());
        std::vector<std::uint8_t> row(width * 4);
        PictureRows::Band band;
        std::size_t taken = 0;
        return writePng(file, layout, [&]() -> const std::uint8_t* {
            if (taken == band.count) {
                band = rows.nextBand();
                taken = 0;
                if (band.count == 0) return nullptr;
            }
            const std::uint8_t* bgra = band.rows + taken++ * rows.stride();
            for (std::size_t x = 0; x < width; ++x) {
                row[4 * x] = bgra[4 * x + 2];
                row[4 * x + 1] = bgra[4 * x + 1];
                row[4 * x + 2] = bgra[4 * x];
                row[4 * x + 3] = bgra[4 * x + 3];
            }
            return row.data();
        });
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width()) * 3;
    // The thread that makes the bands judges the first and, for a picture to be stored, sums the
    // checksum of the zlib stream as it goes, which takes about as long as the rest of the
    // writing; the level and the sum are read only after the band they belong to is taken.
    bool judged = false, store = false;
    uLong adler = adler32(0, nullptr, 0);
    BandsAhead ahead(
        [&] {
            const PictureRows::Band band = rows.nextRgbBand();
            if (!judged) {
                judged = true;
                store = levelFor(band.rows, band.count * rowBytes) == Z_NO_COMPRESSION;
            }
            if (store)
                for (std::size_t r = 0; r < band.count; ++r) {
                    constexpr Bytef kNoFilter = 0;
                    adler = adler32Sum(static_cast<std::uint32_t>(adler), &kNoFilter, 1);
                    adler = adler32Sum(static_cast<std::uint32_t>(adler), band.rows + r * rowBytes,
                                       rowBytes);
                }
            return band;
        },
        true);
    BandRows bands(ahead, rowBytes);
    bands.first();
    if (store) return writeStoredPng(file, layout, rowBytes, bands, adler);
    return writePng(file, layout, [&] { return bands.next(); });
}

std::string encodePngRgba(const RgbaPixels& image, std::FILE* file,
                          std::span<const PngText> texts) {
    if (image.width < 1 || image.height < 1) return "the picture is empty";
    const auto width = static_cast<std::size_t>(image.width);
    std::int32_t y = 0;
    const auto rgbaRow = [&]() -> const std::uint8_t* {
        return y < image.height ? image.rgba.data() + width * 4 * static_cast<std::size_t>(y++)
                                : nullptr;
    };
    auto palette = std::make_unique<RgbaPalette>();
    if (!palette->collect(image)) {
        PngLayout layout;
        layout.width = static_cast<std::uint32_t>(image.width);
        layout.height = static_cast<std::uint32_t>(image.height);
        layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        layout.texts = texts;
        return writePng(file, layout, rgbaRow);
    }
    // Drawn text takes its colours from one palette bank: a palette PNG, a quarter of the bytes
    // or fewer to pack.
    PngLayout layout = palette->layout(image);
    layout.texts = texts;
    std::vector<std::uint8_t> indexed((width * static_cast<std::size_t>(layout.bitDepth) + 7) / 8);
    const std::uint8_t* previous = nullptr;
    return writePng(file, layout, [&]() -> const std::uint8_t* {
        const std::uint8_t* row = rgbaRow();
        if (!row) return nullptr;
        if (!previous || std::memcmp(row, previous, width * 4) != 0)
            palette->indexRow(row, width, layout.bitDepth, indexed.data());
        previous = row;
        return indexed.data();
    });
}

namespace {

struct IndexedRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
    std::jmp_buf jump;
};

void readFailed(png_structp png, png_const_charp) {
    auto* job = static_cast<IndexedRead*>(png_get_error_ptr(png));
    std::longjmp(job->jump, 1);
}

void readFromMemory(png_structp png, png_bytep into, png_size_t count) {
    auto* job = static_cast<IndexedRead*>(png_get_io_ptr(png));
    if (count > job->data.size() - job->at) png_error(png, "cut short");
    std::memcpy(into, job->data.data() + job->at, count);
    job->at += count;
}

// The rows go into `out` prepared by the caller before setjmp, so nothing with a destructor lives
// in the frame a jump leaves.
bool readIndexed(IndexedRead& job, IndexedPixels& out, std::vector<png_bytep>& rows) {
    if (setjmp(job.jump)) return false;
    png_set_read_fn(job.png, &job, readFromMemory);
    png_read_info(job.png, job.info);
    if (png_get_color_type(job.png, job.info) != PNG_COLOR_TYPE_PALETTE) return false;
    png_set_packing(job.png);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(job.png, job.info, &plte, &entries) == 0) return false;
    out.palette.resize(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) out.palette[i] = {plte[i].red, plte[i].green, plte[i].blue};
    for (std::int32_t y = 0; y < out.height; ++y)
        rows[static_cast<std::size_t>(y)] =
            out.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
    png_read_image(job.png, rows.data());
    return true;
}

struct MemoryWrite {
    std::vector<std::uint8_t> bytes;
    std::jmp_buf jump;
};

void memoryWriteFailed(png_structp png, png_const_charp) {
    auto* job = static_cast<MemoryWrite*>(png_get_error_ptr(png));
    std::longjmp(job->jump, 1);
}

void writeToMemory(png_structp png, png_bytep from, png_size_t count) {
    auto* job = static_cast<MemoryWrite*>(png_get_io_ptr(png));
    try {
        job->bytes.insert(job->bytes.end(), from, from + count);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

bool writeIndexed(MemoryWrite& job, png_structp png, png_infop info, const IndexedPixels& image,
                  std::vector<png_color>& plte, std::vector<png_bytep>& rows) {
    if (setjmp(job.jump)) return false;
    png_set_write_fn(png, &job, writeToMemory, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<IndexedPixels> decodePngIndexed(std::span<const std::uint8_t> data) {
    const std::optional<PngSize> size = checkPngComplete(data);
    if (!size || data[25] != 3 ||
        !RasterImage::limitBroken(size->width, size->height, PixelFormat::indexed8).empty())
        return std::nullopt;
    IndexedPixels out;
    out.width = static_cast<std::int32_t>(size->width);
    out.height = static_cast<std::int32_t>(size->height);
    std::vector<png_bytep> rows;
    try {
        out.indices.resize(std::size_t{size->width} * size->height);
        rows.resize(size->height);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    IndexedRead job;
    job.data = data;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, readFailed, stayQuiet);
    if (!job.png) return std::nullopt;
    job.info = png_create_info_struct(job.png);
    const bool read = job.info && readIndexed(job, out, rows);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    if (!read) return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> encodePngRgbaBytes(const RgbaPixels& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> out;
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<std::vector<std::uint8_t>> encodePngIndexedBytes(const IndexedPixels& image) {
    if (image.width < 1 || image.height < 1 || image.palette.empty() ||
        image.palette.size() > 256 ||
        image.indices.size() != std::size_t(image.width) * std::size_t(image.height))
        return std::nullopt;
    MemoryWrite job;
    std::vector<png_color> plte;
    std::vector<png_bytep> rows;
    for (const Rgb& c : image.palette) plte.push_back({c.red, c.green, c.blue});
    for (std::int32_t y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(image.indices.data()) +
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, memoryWriteFailed, stayQuiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    const bool written = info && writeIndexed(job, png, info, image, plte, rows);
    png_destroy_write_struct(&png, &info);
    if (!written) return std::nullopt;
    return std::move(job.bytes);
}

std::vector<PngText> pngTexts(std::span<const std::uint8_t> head) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<PngText> texts;
    if (head.size() < sizeof kSignature || !std::equal(kSignature, kSignature + 8, head.begin()))
        return texts;
    std::size_t at = sizeof kSignature;
    while (head.size() - at >= 8) {
        const std::uint32_t length = static_cast<std::uint32_t>(head[at]) << 24 |
                                     static_cast<std::uint32_t>(head[at + 1]) << 16 |
                                     static_cast<std::uint32_t>(head[at + 2]) << 8 | head[at + 3];
        const std::string type(reinterpret_cast<const char*>(&head[at + 4]), 4);
        if (type == "IDAT" || type == "IEND" || length > head.size() - at - 8) break;
        const std::string_view data(reinterpret_cast<const char*>(&head[at + 8]), length);
        const std::size_t nul = data.find('\0');
        if (nul != std::string_view::npos && type == "tEXt") {
            texts.push_back({std::string(data.substr(0, nul)), std::string(data.substr(nul + 1))});
        } else if (nul != std::string_view::npos && type == "iTXt" && data.size() >= nul + 3 &&
                   data[nul + 1] == 0) {
            // Keyword, compression flag and method, language tag, translated keyword, text.
            std::string_view rest = data.substr(nul + 3);
            const std::size_t language = rest.find('\0');
            if (language != std::string_view::npos) {
                rest.remove_prefix(language + 1);
                const std::size_t translated = rest.find('\0');
                if (translated != std::string_view::npos)
                    texts.push_back({std::string(data.substr(0, nul)),
                                     std::string(rest.substr(translated + 1))});
            }
        }
        at += 12 + static_cast<std::size_t>(length);
        if (at > head.size()) break;
    }
    return texts;
}

}  // namespace tessivane
