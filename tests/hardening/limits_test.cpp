// Hostile files against the readers: headers that claim huge sizes, deep nesting, a packed stream
// that claims 4 GiB, a font whose offsets point outside it. Each must be refused (or cut down)
// with bounded memory; a hang or an out-of-memory kill would end the test by ctest's timeout.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/byte_fields.h"
#include "cli/console.h"
#include "cli/inspect_output.h"
#include "fontgen/engine_render.h"
#include "fontgen/fnt_v1/fnt_reader.h"
#include "fontgen/generation_run.h"
#include "help/packed_stream.h"
#include "help/rtf_document.h"
#include "image/bmp_reader.h"
#include "image/ico_reader.h"
#include "image/jpeg_reader.h"
#include "image/pcx_reader.h"
#include "image/pcx_writer.h"
#include "image/picture_loader.h"
#include "image/png_codec.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/cut_png.h"
#include "tests/support/fixtures.h"
#include "tests/support/font_bytes.h"
#include "tests/support/temp_dir.h"

namespace tessivane {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kMiB = 1024 * 1024;

void put32be(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A PCX header and a little run-length data that would fill the start of the claimed picture.
Bytes pcx(std::uint32_t width, std::uint32_t height, std::uint8_t bits, std::uint8_t planes,
          std::uint32_t bytesPerLine) {
    Bytes b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = bits;
    writeLe16(b, 8, width - 1);
    writeLe16(b, 10, height - 1);
    b[65] = planes;
    writeLe16(b, 66, bytesPerLine);
    for (int i = 0; i < 2000; ++i) b.insert(b.end(), {0xFF, 0x17});
    return b;
}

// A BMP file header and info header with a few bytes of pixels.
Bytes bmp(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    Bytes b(54 + 64, 0x5A);
    b[0] = 'B', b[1] = 'M';
    writeLe32(b, 2, static_cast<std::uint32_t>(b.size()));
    writeLe32(b, 6, 0);
    writeLe32(b, 10, 54);
    writeLe32(b, 14, 40);
    writeLe32(b, 18, static_cast<std::uint32_t>(width));
    writeLe32(b, 22, static_cast<std::uint32_t>(height));
    writeLe16(b, 26, 1);
    writeLe16(b, 28, bits);
    for (std::size_t at = 30; at < 54; ++at) b[at] = 0;
    return b;
}

// An icon whose directory holds `count` entries that all point at one image, or at copies of it.
Bytes ico(std::uint16_t count, const Bytes& image, bool copies = false) {
    Bytes b(6 + 16 * std::size_t{count}, 0);
    writeLe16(b, 2, 1);
    writeLe16(b, 4, count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        writeLe16(b, at + 4, 1);
        writeLe16(b, at + 6, 32);
        writeLe32(b, at + 8, static_cast<std::uint32_t>(image.size()));
        writeLe32(b, at + 12, static_cast<std::uint32_t>(b.size()));
        if (copies || i + 1 == count) b.insert(b.end(), image.begin(), image.end());
    }
    return b;
}

Bytes iconDib(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    Bytes b = bmp(width, height * 2, bits);
    return Bytes(b.begin() + 14, b.end());
}

// A PNG that stops after its header: it claims the size and holds no pixels.
Bytes truncatedPng(std::uint32_t width, std::uint32_t height) {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    b.resize(b.size() + 13 + 4, 0);
    put32be(b, 16, width);
    put32be(b, 20, height);
    b[24] = 8;  // bit depth
    b[25] = 6;  // RGBA
    put32be(b, 29, static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)));
    return b;
}

// The same, with the start of a first data chunk: enough for the reader to reserve the pixels.
Bytes pngStoppingInItsData(std::uint32_t width, std::uint32_t height) {
    Bytes b = truncatedPng(width, height);
    const std::size_t at = b.size();
    b.insert(b.end(), {0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0, 0, 0, 0});
    put32be(b, at + 10, static_cast<std::uint32_t>(crc32(0, b.data() + at + 4, 6)));
    return b;
}

// The fixture JPEG with its frame header rewritten to claim another size.
Bytes jpegClaiming(const std::string& name, std::uint16_t width, std::uint16_t height) {
    Bytes b = test::fixtureBytes(name);
    for (std::size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) {
            b[i + 5] = static_cast<std::uint8_t>(height >> 8), b[i + 6] = height & 0xFF;
            b[i + 7] = static_cast<std::uint8_t>(width >> 8), b[i + 8] = width & 0xFF;
            return b;
        }
    }
    ADD_FAILURE() << name << " has no frame header";
    return b;
}

// The fixture progressive JPEG with its first AC scan repeated: each copy is a dozen bytes that
// make the decoder pass over the whole picture again.
Bytes jpegWithScansRepeated(const std::string& name, std::size_t copies) {
    const Bytes b = test::fixtureBytes(name);
    for (std::size_t at = 2; at + 4 < b.size();) {
        if (b[at] != 0xFF || b[at + 1] == 0xD9) break;
        const std::size_t length = (b[at + 2] << 8) | b[at + 3];
        std::size_t end = at + 2 + length;
        if (b[at + 1] != 0xDA) {
            at = end;
            continue;
        }
        // The scan's data runs to the next marker that is neither a stuffed zero nor a restart.
        while (end + 1 < b.size() &&
               !(b[end] == 0xFF && b[end + 1] != 0 && (b[end + 1] < 0xD0 || b[end + 1] > 0xD7)))
            ++end;
        const std::size_t components = b[at + 4];
        const std::uint8_t first = b[at + 5 + 2 * components];
        const std::uint8_t approximation = b[at + 7 + 2 * components];
        if (first >= 1 && (approximation >> 4) == 0) {
            Bytes out(b.begin(), b.begin() + static_cast<long>(end));
            for (std::size_t i = 0; i < copies; ++i)
                out.insert(out.end(), b.begin() + static_cast<long>(at),
                           b.begin() + static_cast<long>(end));
            out.insert(out.end(), b.begin() + static_cast<long>(end), b.end());
            return out;
        }
        at = end;
    }
    ADD_FAILURE() << name << " has no first AC scan";
    return b;
}

// A packed stream that claims 4 GiB; its zlib data really holds `mebibytes` MiB of zeros. After a
// full flush deflate starts afresh, so one flushed MiB is packed once and repeated.
Bytes packedClaiming4GiB(std::size_t mebibytes) {
    const test::PackedZeroMiBs zeros = test::packZeroMiBs();
    Bytes out = {0xFF, 0xFF, 0xFF, 0xFF};
    out.insert(out.end(), zeros.first.begin(), zeros.first.end());
    for (std::size_t i = 1; i + 1 < mebibytes; ++i)
        out.insert(out.end(), zeros.again.begin(), zeros.again.end());
    out.insert(out.end(), zeros.last.begin(), zeros.last.end());
    return out;
}

// A font: the 64-byte header with the given block offsets and sizes, then `tail`.
Bytes font(std::uint32_t pcxOffset, std::uint32_t pcxSize, std::uint32_t textOffset,
           std::uint32_t textSize, const std::string& tail) {
    Bytes b(64 + tail.size(), 0);
    std::memcpy(b.data(), "ElecbyteFnt", 11);
    b[13] = 1;
    writeLe32(b, 16, pcxOffset);
    writeLe32(b, 20, pcxSize);
    writeLe32(b, 24, textOffset);
    writeLe32(b, 28, textSize);
    std::copy(tail.begin(), tail.end(), b.begin() + 64);
    return b;
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

std::size_t pictureBytes(const RtfDocument& d) {
    std::size_t n = 0;
    for (const RtfParagraph& p : d.paragraphs) {
        for (const RtfInline& item : p.content) {
            if (const auto* picture = std::get_if<RtfPicture>(&item)) n += picture->bytes.size();
        }
    }
    return n;
}

// `head` at the start of a sparse file of `size` bytes called `name`, loaded the way the preview
// loads it: a film renamed to a picture must not be read into memory whole. Returns the delivery.
PictureDelivery loadHugeFile(const std::string& name, const Bytes& head, std::uint64_t size) {
    test::TempDir dir;
    const std::string path = dir.file(name);
    test::writeBytes(path, head);
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) return {};
    return loadPictureFile(path);
}

// Larger than any picture we can hold: refused unread, with the limit named.
bool refusesHugeFile(const std::string& name, const Bytes& head, std::uint64_t size) {
    const PictureDelivery d = loadHugeFile(name, head, size);
    return d.delivered && (!d.picture || d.picture->empty()) &&
           d.limit == RasterImage::kTooLargeFile;
}

// Decoded, then written as PNG to nowhere: the encoder's memory is what is measured.
bool decodesToPng(const Bytes& pcxFile) {
    const auto picture = decodePcx(pcxFile);
    if (!picture) return false;
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (!sink) return false;
    const std::string failure = encodePng(*picture, sink);
    std::fclose(sink);
    return failure.empty();
}

struct Case {
    const char* name;
    std::function<Bytes()> input;
    // True when the reader answered as it must: refused, or cut the claim down to the data.
    std::function<bool(const Bytes&)> refused;
    std::size_t bound = 64 * kMiB;  // for the heap peak and the resident growth alike
};

TEST(ResourceLimits, HostileInputsAreRefusedWithBoundedMemory) {
    auto noPcx = [](const Bytes& b) { return !decodePcx(b); };
    auto noBmp = [](const Bytes& b) { return !decodeBmp(b); };
    auto noIco = [](const Bytes& b) { return !decodeIco(b); };
    auto noJpeg = [](const Bytes& b) { return !decodeJpeg(b); };
    auto noPng = [](const Bytes& b) { return !decodePng(b); };
    auto rtf = [](const Bytes& b) {
        return parseRtf(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    };
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    auto unreadableFont = [](const Bytes& b) {
        const FntReport report = readFnt(b);
        return !report.readable() && !report.picture && !report.textReadable;
    };

    const Case cases[] = {
        // First, so that the resident high-water mark starts low for it.
        {"decode to PNG of a 128-byte PCX claiming 16384 x 16384 (a 256 MiB picture)",
         [] {
             Bytes b = pcx(16384, 16384, 8, 1, 16384);
             b.resize(128);
             return b;
         },
         // 1.1 times the picture, and room for what valgrind or a sanitizer adds to the resident
         // size; a full RGB copy alone would be 768 MiB more.
         decodesToPng, 256 * kMiB + 256 * kMiB / 10 + 64 * kMiB},
        {"PCX header claiming 65535 x 65535", [] { return pcx(65535, 65535, 8, 1, 65535); }, noPcx},
        {"PCX of 16384 x 16384 whose lines claim 65534 bytes",
         [] { return pcx(16384, 16384, 8, 1, 65534); }, noPcx},
        {"PCX of 16384 x 16384 in three planes", [] { return pcx(16384, 16384, 8, 3, 16384); },
         noPcx},
        {"PCX file of 1 GiB whose header asks for 100 x 100",
         [] { return pcx(100, 100, 8, 1, 100); },
         [](const Bytes& b) { return refusesHugeFile("huge.pcx", b, 1ull << 30); }},
        {"BMP file of 1 GiB whose header asks for 100 x 100", [] { return bmp(100, 100, 24); },
         [](const Bytes& b) { return refusesHugeFile("huge.bmp", b, 1ull << 30); }},
        {"icon file of 1 GiB", [] { return ico(1, iconDib(16, 16, 32)); },
         [](const Bytes& b) { return refusesHugeFile("huge.ico", b, 1ull << 30); }},
        {"JPEG file of 1 GiB",
         [] {
             return Bytes{0xFF, 0xD8, 0xFF};
         },
         [](const Bytes& b) { return refusesHugeFile("huge.jpg", b, 1ull << 30); }},
        {"BMP header claiming 2^31-1 x 2^31-1", [] { return bmp(0x7FFFFFFF, 0x7FFFFFFF, 24); },
         noBmp},
        {"icon bitmap of 12 bytes claiming 11439 x 12416 at 32 bits",
         [] { return test::fixtureBytes("dib_claiming_11439x12416.bin"); },
         [](const Bytes& b) { return !decodeIconDib(b); }, kMiB},
        {"icon bitmap claiming 4096 x 4096 at 32 bits with its pixels missing",
         [] { return iconDib(4096, 4096, 32); }, [](const Bytes& b) { return !decodeIconDib(b); },
         kMiB},
        {"BMP claiming 16384 x 16384 at 32 bits, top-down", [] { return bmp(16384, -16384, 32); },
         noBmp},
        {"BMP claiming the most negative height", [] { return bmp(16, INT32_MIN, 24); }, noBmp},
        {"icon directory claiming 65535 entries in six bytes",
         [] {
             Bytes b(6, 0);
             writeLe16(b, 2, 1);
             writeLe16(b, 4, 65535);
             return b;
         },
         noIco},
        {"icon bitmap of 16384 x 16384 at 8 bits, too large to draw",
         [] { return ico(1, iconDib(16384, 16384, 8)); }, noIco},
        {"icon of 65535 entries that are one bitmap too large to draw",
         [] { return ico(65535, iconDib(16384, 16384, 8)); }, noIco},
        {"icon of 4096 entries that are one PNG of 8192 x 8192 with no pixels",
         [] { return ico(4096, truncatedPng(8192, 8192)); }, noIco, 300 * kMiB},
        {"icon of 4096 entries that are one PNG of 8192 x 8192 whose data stops at once",
         [] { return ico(4096, pngStoppingInItsData(8192, 8192)); }, noIco, 400 * kMiB},
        {"icon of 2000 copies of a PNG of 4096 x 4096 whose data stops at once",
         [] { return ico(2000, pngStoppingInItsData(4096, 4096), true); }, noIco, 100 * kMiB},
        {"icon of nine copies of a PNG of 11585 x 11585 cut halfway",
         [] { return ico(9, test::cutPngOfZeros(11585, 500), true); }, noIco, 4 * kMiB},
        {"PNG header claiming 20000 x 20000", [] { return pngStoppingInItsData(20000, 20000); },
         noPng},
        {"PNG of 16384 x 16384 RGBA (1 GiB) whose data stops at once",
         [] { return pngStoppingInItsData(16384, 16384); }, noPng},
        {"PNG of 8192 x 8192 RGBA whose data stops at once",
         [] { return pngStoppingInItsData(8192, 8192); }, noPng, kMiB},
        {"PNG of 11585 x 11585 cut halfway", [] { return test::cutPngOfZeros(11585, 500); }, noPng,
         kMiB},
        {"PNG file of 1 GiB", [] { return pngStoppingInItsData(16, 16); },
         [](const Bytes& b) { return refusesHugeFile("huge.png", b, 1ull << 30); }},
        {"JPEG frame claiming 65500 x 65500",
         [] { return jpegClaiming("small.jpg", 65500, 65500); }, noJpeg},
        {"progressive JPEG claiming 16384 x 10000 with no data for it",
         [] { return jpegClaiming("small_progressive.jpg", 16384, 10000); }, noJpeg},
        {"progressive JPEG of 20000 scans in 240 KB",
         [] { return jpegWithScansRepeated("flat_progressive.jpg", 20000); }, noJpeg},
        {"RTF opening 1,000,000 groups", [&] { return text("{\\rtf1" + repeat("{", 1000000)); },
         [&](const Bytes& b) { return rtf(b).paragraphs.size() <= 1; }},
        {"RTF closing 1,000,000 groups it never opened",
         [&] { return text("{\\rtf1 a" + repeat("}", 1000000)); },
         [&](const Bytes& b) { return plainText(rtf(b)) == "a"; }},
        {"RTF with \\bin claiming 4 GiB",
         [&] { return text("{\\rtf1{\\pict\\pngblip\\bin4294967295 abc}}"); },
         [&](const Bytes& b) { return pictureBytes(rtf(b)) <= b.size(); }},
        {"RTF picture claiming 2^31 x 2^31 pixels with 1 MiB of hex",
         [&] {
             return text(
                 "{\\rtf1{\\pict\\pngblip\\picw2147483647\\pich2147483647"
                 "\\picwgoal2147483647\\pichgoal2147483647\\picscalex2147483647 " +
                 repeat("89", kMiB / 2) + "}}");
         },
         [&](const Bytes& b) { return pictureBytes(rtf(b)) <= b.size() / 2; }},
        {"packed stream claiming 4 GiB that holds 2 MiB", [] { return packedClaiming4GiB(2); },
         [](const Bytes& b) {
             const auto out = unpackStream(b);
             return out && out->size() == 2 * kMiB;
         }},
        {"packed stream claiming 4 GiB that inflates beyond the limit",
         [] { return packedClaiming4GiB(kMaxUnpackedLength / kMiB + 8); },
         [](const Bytes& b) {
             const auto out = unpackStream(b);
             return out && out->size() == kMaxUnpackedLength;
         },
         // The limit itself, and the growing buffer's old copy while it moves.
         2 * kMaxUnpackedLength},
        {"font whose blocks lie beyond its end",
         [] { return font(0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFF0u, 0x7FFFFFFFu, "[Def]\r\n"); },
         unreadableFont},
        {"font whose picture claims 4096 x 4096 pixels in 1 KB",
         [] {
             std::string pcx(128 + 10 + 769, '\0');
             pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
             pcx[8] = pcx[10] = '\xFF', pcx[9] = pcx[11] = 0x0F;  // 4096 x 4096
             pcx[66] = 0, pcx[67] = 0x10;                         // 4096 bytes per line
             const auto size = static_cast<std::uint32_t>(pcx.size());
             return font(64, size, 64 + size, 20, pcx + "[Def]\nSize = 1,1\n[Map]\n");
         },
         [](const Bytes& b) { return !readFnt(b).readable(); }},
        {"font whose block sizes wrap around 32 bits",
         [] { return font(64, 0xFFFFFFC0u, 64 + 0x10, 0xFFFFFFF0u, repeat("[Map]\r\n", 10)); },
         unreadableFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = c.input();
        const test::MemoryMeasure measure;
        EXPECT_TRUE(c.refused(input));
        const test::MemoryUse use = measure.result();
        EXPECT_LT(use.peakHeapBytes, c.bound) << "heap peak " << use.peakHeapBytes / kMiB << " MiB";
        EXPECT_LT(use.residentGrowth, c.bound)
            << "resident growth " << use.residentGrowth / kMiB << " MiB";
        // The figures, for the record: the resident growth counts only what rose above the
        // highest mark of the rows before.
        std::printf("%-88s heap %7.1f MiB  resident +%7.1f MiB\n", c.name,
                    static_cast<double>(use.peakHeapBytes) / kMiB,
                    static_cast<double>(use.residentGrowth) / kMiB);
    }
}

// A font's text costs memory for the map entries the engine keeps, one per symbol code, not for
// every line: reading it, the report in both forms and drawing with it stay within a bound far
// below the text's own size, and the reports stay short. (The 100 MB texts of a real attack are
// measured by bench/font_text_bench.sh; these are the same shapes, smaller.)
TEST(ResourceLimits, AFontsTextCostsMemoryForWhatTheEngineKeeps) {
    const test::FontBytes picture = test::pcxBlock(test::PcxBlock().size(4, 1).data({1, 2, 3, 4}));
    auto hexLines = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "0x" + std::to_string(100000 + i) + " 0 1\n";
        return s;
    };
    struct TextCase {
        const char* name;
        std::string text;
        std::size_t bound;       // heap peak, for the reading and each report
        std::size_t reportSize;  // the longest report, text or JSON
    };
    const TextCase cases[] = {
        {"8 MB of lines holding only 0", "[Def]\nSize = 1,1\n[Map]\n" + repeat("0\r\n", 2800000),
         kMiB, 64 * 1024},
        {"8 MB of lines 0 1 7", "[Def]\nSize = 1,1\n[Map]\n" + repeat("0 1 7\r\n", 1150000), kMiB,
         64 * 1024},
        {"8 MB of position-less lines after blank ones, each a finding",
         "[Def]\nSize = 1,1\n[Map]\n" + repeat("\nA\n", 2800000), 2 * kMiB, 128 * 1024},
        {"a million different symbols, more than Tessivane keeps",
         "[Def]\nSize = 1,1\n[Map]\n" + hexLines(1000000), 24 * kMiB, 24 * kMiB},
        {"a [Def] value of 8 MB",
         "[Def]\nSize = 1,1\nName = " + std::string(8000000, 'x') + "\n[Map]\nA 0 1\n", 64 * 1024,
         16 * 1024},
        {"a million different [Def] keys and a million keyless lines",
         "[Def]\nSize = 1,1\n" + hexLines(1000000) + repeat("=\n", 1000000) + "[Map]\nA 0 1\n",
         8 * kMiB, 2 * kMiB},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::FontBytes bytes = test::fontFile(picture, c.text);
        const test::MemoryMeasure reading;
        const FntReport report = readFnt(bytes);
        const test::MemoryUse read = reading.result();
        EXPECT_LT(read.peakHeapBytes, c.bound) << "heap peak " << read.peakHeapBytes;
        EXPECT_LE(report.findings.size(), kMaxFindings);
        EXPECT_TRUE(report.loads);

        std::size_t longest = 0;
        for (const bool json : {false, true}) {
            std::ostringstream out;
            const test::MemoryMeasure printing;
            (json ? cli::printReportJson : cli::printReport)(out, "font.fnt", report);
            EXPECT_LT(printing.result().peakHeapBytes, std::max(c.bound, 4 * c.reportSize))
                << (json ? "json" : "text");
            longest = std::max(longest, out.str().size());
        }
        EXPECT_LT(longest, c.reportSize);

        const test::MemoryMeasure drawing;
        const EngineFontLoad load = loadEngineFont(bytes);
        ASSERT_TRUE(load.font) << load.error;
        EXPECT_TRUE(renderText(*load.font, "A0").image);
        const test::MemoryUse drawn = drawing.result();
        EXPECT_LT(drawn.peakHeapBytes, c.bound) << "heap peak " << drawn.peakHeapBytes;
        std::printf("%-66s read %7.1f KiB  render %7.1f KiB  report %7zu bytes\n", c.name,
                    static_cast<double>(read.peakHeapBytes) / 1024,
                    static_cast<double>(drawn.peakHeapBytes) / 1024, longest);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A strip of hand-drawn glyphs as a modder makes it: 8-bit, each glyph a shaded ring on the
// background colour 0, a column of colour 1 after each.
RasterImage glyphStrip(std::int32_t width, std::int32_t height) {
    auto image = RasterImage::create(width, height, PixelFormat::indexed8);
    image->palette()[1] = {255, 0, 255};
    const std::int32_t cell = 32, centre = height / 2;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = image->row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t dx = x % cell - cell / 2, dy = (y - centre) * cell / height;
            const std::int32_t d = dx * dx + dy * dy;
            // A few shades, darker towards the ring's edges, as anti-aliased strokes have.
            row[x] = x % cell == cell - 1 ? 1 : (d > 36 && d < 160 ? 2 + d / 40 : 0);
        }
    }
    return *image;
}

// A PCX of `picture` at `path`, followed by `padding` zero bytes the decoder never looks at
// (a hole in the file, so that making it costs no memory). Returns the file's size.
std::size_t writePcx(const RasterImage& picture, const std::string& path, std::size_t padding = 0) {
    const Bytes file = *encodePcx(picture);
    test::writeBytes(path, file);
    if (::truncate(path.c_str(), static_cast<off_t>(file.size() + padding)) != 0) return 0;
    return file.size() + padding;
}

// `generate` as the command line runs it, in this process. A PCX is read by the run a block at a
// time, decoded and scanned a band at a time and copied into the font as it goes: its peak memory
// is a constant, whatever the picture. With --convert the picture is held: then the file's bytes
// plus the decoded picture plus a constant, with no second copy of the file and no font built in
// memory (an engine-ready PCX is copied as it is).
TEST(ResourceLimits, AGenerationRunHoldsABandOrThePictureOnce) {
    constexpr std::size_t kBand = 4 * kMiB;  // a block of the file, a band, the columns
    constexpr std::size_t kConstant = 2 * kMiB;
    struct Row {
        const char* name;
        std::function<RasterImage()> picture;
        std::size_t padding = 0;
        bool convert = false;
    };
    const Row rows[] = {
        {"generate from an 8-bit strip of 8192 x 2048 glyph pixels",
         [] { return glyphStrip(8192, 2048); }},
        {"generate from an 8-bit strip of 16384 x 1024", [] { return glyphStrip(16384, 1024); }},
        {"generate from a 256 x 64 PCX padded to 128 MiB", [] { return glyphStrip(256, 64); },
         128 * kMiB},
        {"generate --convert from an 8-bit strip of 8192 x 2048",
         [] { return glyphStrip(8192, 2048); }, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        const RasterImage picture = row.picture();
        const std::size_t pixels = static_cast<std::size_t>(picture.width()) * picture.height();
        const std::string image = dir.file("strip.pcx");
        const std::size_t fileBytes = writePcx(picture, image, row.padding);
        const std::string font = dir.file("strip.fnt");
        std::vector<const char*> argv = {"tessivane-cli", "generate",   "--image",  image.c_str(),
                                         "--symbols",     "0123456789", "--output", font.c_str(),
                                         "--split-color", "pixel:31,0"};
        if (row.convert) argv.push_back("--convert");
        std::istringstream in;
        std::ostringstream out, err;
        cli::Console console{in, out, err, false, {}};

        const test::MemoryMeasure measure;
        const int status = cli::runCli(static_cast<int>(argv.size()), argv.data(), console);
        const test::MemoryUse use = measure.result();

        EXPECT_EQ(status, 0) << err.str();
        EXPECT_GT(std::filesystem::file_size(font), fileBytes);
        const std::size_t bound = row.convert ? fileBytes + pixels + kConstant : kBand;
        EXPECT_LT(use.peakHeapBytes, bound)
            << "heap peak " << use.peakHeapBytes << " for a file of " << fileBytes << " and "
            << pixels << " pixels";
        // Under the address sanitizer every byte costs its shadow and freed memory stays held,
        // so only the heap peak tells there.
        if (!kSanitized) {
            EXPECT_LT(use.residentGrowth, bound + bound / 8)
                << "resident growth " << use.residentGrowth;
        }
        const double perPixel =
            static_cast<double>(use.peakHeapBytes) / static_cast<double>(pixels);
        std::cout << row.name << ": file " << fileBytes / 1024 << " KiB, " << pixels / 1024
                  << " Ki pixels, heap peak " << use.peakHeapBytes / 1024 << " KiB (" << perPixel
                  << " bytes per pixel), resident growth " << use.residentGrowth / 1024 << " KiB\n";
    }
}

// `scan` as the command line runs it, in this process, on a PCX: it reads the file a block at a
// time and keeps a band of rows and the columns still separators, never the picture.
TEST(ResourceLimits, AScanOfAPcxHoldsABandNotThePicture) {
    constexpr std::size_t kBound = 4 * kMiB;  // a band, a block of the file, the palette
    // 8192 x 4096, written as one encoded band of 64 rows repeated, so that making the file
    // takes no more memory than the scan may: each line is packed on its own.
    test::TempDir dir;
    const std::string image = dir.file("strip.pcx");
    constexpr std::int32_t kWidth = 8192, kBandRows = 64, kRepeats = 64;
    const std::size_t pixels = std::size_t{kWidth} * kBandRows * kRepeats;
    {
        const Bytes piece = *encodePcx(glyphStrip(kWidth, kBandRows));
        Bytes header(piece.begin(), piece.begin() + 128);
        writeLe16(header, 10, kBandRows * kRepeats - 1);
        std::ofstream file(image, std::ios::binary);
        auto put = [&file](const std::uint8_t* from, std::size_t n) {
            file.write(reinterpret_cast<const char*>(from), static_cast<std::streamsize>(n));
        };
        put(header.data(), header.size());
        for (int i = 0; i < kRepeats; ++i) put(piece.data() + 128, piece.size() - 128 - 769);
        put(piece.data() + piece.size() - 769, 769);
        ASSERT_TRUE(file.good());
    }
    for (const char* color : {"#FF00FF", "pixel:31,4095"}) {
        SCOPED_TRACE(color);
        const char* argv[] = {"tessivane-cli", "scan",          image.c_str(), "--symbols",
                              "0123456789",    "--split-color", color};
        std::istringstream in;
        std::ostringstream out, err;
        cli::Console console{in, out, err, false, {}};

        const test::MemoryMeasure measure;
        const int status = cli::runCli(static_cast<int>(std::size(argv)), argv, console);
        const test::MemoryUse use = measure.result();

        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(out.str().rfind("0 0 31\n1 32 31\n", 0), 0u) << out.str();
        EXPECT_LT(use.peakHeapBytes, kBound) << "heap peak " << use.peakHeapBytes;
        if (!kSanitized) {
            EXPECT_LT(use.residentGrowth, kBound) << "resident growth " << use.residentGrowth;
        }
        std::cout << "scan of an 8-bit PCX of " << pixels / kMiB << " Mi pixels with " << color
                  << ": heap peak " << use.peakHeapBytes / 1024 << " KiB, resident growth "
                  << use.residentGrowth / 1024 << " KiB\n";
    }
}

// The window's run has the file's bytes from when it was loaded; it reads the file again only
// to compare, a piece at a time, and writes the bytes it has.
TEST(ResourceLimits, TheWindowsRunComparesThePictureWithoutASecondCopy) {
    test::TempDir dir;
    const RasterImage picture = glyphStrip(256, 64);
    writePcx(picture, dir.file("strip.pcx"), 64 * kMiB);
    const auto bytes = std::make_shared<const Bytes>(test::readBytes(dir.file("strip.pcx")));
    GenerationInputs in;
    in.symbols = U"0123456789";
    in.picture = HeldPicture{std::make_shared<const RasterImage>(picture), bytes, {}};
    in.imagePath = dir.file("strip.pcx");
    in.splitColor = makeSplitColor(255, 0, 255);
    in.outputPath = dir.file("strip.fnt");
    struct Quiet : RunPrompts {
        bool confirmRetry(const RetryQuestion&) override { return false; }
        void reportImageMissing(const std::string&) override {}
        void reportWritten(const std::vector<std::string>&) override {}
        void reportFailure(const std::string& message) override { ADD_FAILURE() << message; }
    } prompts;
    GenerationRun run;
    const test::MemoryMeasure measure;
    EXPECT_EQ(run.run(in, prompts), RunOutcome::written);
    const test::MemoryUse use = measure.result();
    EXPECT_LT(use.peakHeapBytes, kMiB) << "heap peak " << use.peakHeapBytes;
    std::cout << "the window's run over a 64 MiB picture file: heap peak "
              << use.peakHeapBytes / 1024 << " KiB\n";
}

}  // namespace
}  // namespace tessivane
