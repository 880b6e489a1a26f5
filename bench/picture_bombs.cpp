// Writes four pictures that are small on disk and huge once decoded, for bench/bomb_bench.sh:
//   bomb.pcx  897 bytes, 16384 x 16384, 8 bits, no picture data at all (all rows missing)
//   bomb.bmp  1080 bytes, 65535 x 8192 RLE8 that ends at once (wider than any engine-ready PCX)
//   bomb.jpg  a few hundred bytes, baseline, claiming 13000 x 13000, cut after its first rows
//   bomb.png  about 500 KB, 11585 x 11585 RGB of zeros, complete and valid
//   picture_bombs FOLDER
#include <zlib.h>

// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void le16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void le32(Bytes& b, std::size_t at, std::uint32_t v) {
    le16(b, at, v & 0xFFFF);
    le16(b, at + 2, v >> 16);
}
void be32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes pcx() {
    Bytes b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
    le16(b, 8, 16383);
    le16(b, 10, 16383);
    b[65] = 1;
    le16(b, 66, 16384);
    b.push_back(12);
    b.resize(b.size() + 768, 0x80);
    return b;
}

Bytes bmp() {
    Bytes b(14 + 40 + 1024, 0);
    b[0] = 'B', b[1] = 'M';
    le32(b, 2, 1080);
    le32(b, 10, 14 + 40 + 1024);
    le32(b, 14, 40);
    le32(b, 18, 65535);
    le32(b, 22, 8192);
    le16(b, 26, 1);
    le16(b, 28, 8);
    le32(b, 30, 1);  // RLE8
    le32(b, 46, 256);
    b.insert(b.end(), {0, 1});  // end of bitmap
    return b;
}

Bytes jpeg() {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = TRUE;  // small Huffman tables
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(16, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes b(data, data + size);
    std::free(data);
    jpeg_destroy_compress(&cinfo);
    // The frame header claims 13000 x 13000; the scan keeps only its first few bytes.
    for (std::size_t at = 2; at + 4 < b.size();) {
        const unsigned marker = b[at + 1];
        const unsigned length = (b[at + 2] << 8) | b[at + 3];
        if (marker == 0xC0) {
            b[at + 5] = 13000 >> 8, b[at + 6] = 13000 & 0xFF;
            b[at + 7] = 13000 >> 8, b[at + 8] = 13000 & 0xFF;
        }
        if (marker == 0xDA) {
            b.resize(at + 2 + length + 4);
            break;
        }
        at += 2 + length;
    }
    return b;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, png.size() - start)));
}

Bytes png() {
    constexpr std::uint32_t side = 11585;
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    be32(header, side);
    be32(header, side);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(out, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    const Bytes row(1 + 3 * side, 0);
    Bytes packed(1 << 20);
    Bytes idat;
    for (std::uint32_t y = 0; y < side; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, flush);
            idat.insert(idat.end(), packed.data(), packed.data() + (packed.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", {});
    return out;
}

bool write(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: picture_bombs FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = write(folder + "/bomb.pcx", pcx()) && write(folder + "/bomb.bmp", bmp()) &&
                    write(folder + "/bomb.jpg", jpeg()) && write(folder + "/bomb.png", png());
    if (!ok) std::cerr << "picture_bombs: cannot write into " << folder << '\n';
    return ok ? 0 : 1;
}
