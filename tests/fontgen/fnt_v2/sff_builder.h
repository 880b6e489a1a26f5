// Small sprite files made by hand for the tests: SFF 2 from nodes and data, SFF 1 from PCX
// pictures, laid out as the format says and nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_fields.h"

namespace tessivane::test {

// One sprite of an SFF 2 file. Nothing is checked or packed here: data must already suit format
// and depth, and the defaults describe a raw 8-bit picture of one pixel.
struct SpriteNode {
    std::int16_t group = 0;
    std::int16_t number = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::int16_t axisX = 0;
    std::int16_t axisY = 0;
    // Position in the sprite list of the one whose data is shared; it matters when data is empty.
    std::uint16_t link = 0;
    std::uint8_t format = 0;
    std::uint8_t depth = 8;
    std::vector<std::uint8_t> data;  // as stored; empty makes a linked sprite
    // Position in the palette list, not a group or number.
    std::uint16_t palette = 0;
};

// One palette of an SFF 2 file; colors is written as given and is not worked out from rgba.
struct PaletteNode {
    std::int16_t group = 0;
    std::int16_t number = 0;
    std::int16_t colors = 256;
    std::uint16_t link = 0;
    std::vector<std::uint8_t> rgba;  // empty makes a linked palette
};

// Puts the file together as header, sprite nodes, palette nodes, palette data (ldata) and sprite
// data (tdata). The blocks are built separately and joined at the end, so the header offsets are
// computed from their sizes.
inline std::vector<std::uint8_t> sff2(const std::vector<SpriteNode>& sprites,
                                      const std::vector<PaletteNode>& palettes,
                                      std::uint8_t minor = 1) {
    std::vector<std::uint8_t> f(512, 0);
    const std::string sig = "ElecbyteSpr";
    std::copy(sig.begin(), sig.end(), f.begin());
    // The version is stored lowest part first: minor goes in byte 13 and the major 2 in byte 15.
    f[12] = 0;
    f[13] = minor;
    f[14] = 0;
    f[15] = 2;
    const std::uint32_t spriteList = 512;
    // A sprite node takes 28 bytes and a palette node 16. With two sprites and one palette the
    // palette list is at 512 + 56 = 568 and ldata at 584. A field added to a node below changes
    // these sizes.
    const std::uint32_t paletteList = spriteList + 28 * static_cast<std::uint32_t>(sprites.size());
    const std::uint32_t literal = paletteList + 16 * static_cast<std::uint32_t>(palettes.size());
    std::vector<std::uint8_t> ldata, tdata;
    writeLe32(f, 36, spriteList);
    writeLe32(f, 40, static_cast<std::uint32_t>(sprites.size()));
    writeLe32(f, 44, paletteList);
    writeLe32(f, 48, static_cast<std::uint32_t>(palettes.size()));
    std::vector<std::uint8_t> nodes;
    for (const PaletteNode& p : palettes) ldata.insert(ldata.end(), p.rgba.begin(), p.rgba.end());
    std::vector<std::uint8_t> palNodes;
    std::uint32_t palAt = 0;
    for (const PaletteNode& p : palettes) {
        appendLe16(palNodes, static_cast<std::uint16_t>(p.group));
        appendLe16(palNodes, static_cast<std::uint16_t>(p.number));
        appendLe16(palNodes, static_cast<std::uint16_t>(p.colors));
        appendLe16(palNodes, p.link);
        // Offsets count from the start of ldata. A linked palette has size 0 and leaves palAt
        // where it was.
        appendLe32(palNodes, palAt);
        appendLe32(palNodes, static_cast<std::uint32_t>(p.rgba.size()));
        palAt += static_cast<std::uint32_t>(p.rgba.size());
    }
    for (const SpriteNode& s : sprites) {
        appendLe16(nodes, static_cast<std::uint16_t>(s.group));
        appendLe16(nodes, static_cast<std::uint16_t>(s.number));
        appendLe16(nodes, s.width);
        appendLe16(nodes, s.height);
        appendLe16(nodes, static_cast<std::uint16_t>(s.axisX));
        appendLe16(nodes, static_cast<std::uint16_t>(s.axisY));
        appendLe16(nodes, s.link);
        nodes.push_back(s.format);
        nodes.push_back(s.depth);
        // Has to be read before the data is appended: the size of tdata so far is where this
        // sprite's data will start.
        appendLe32(nodes, static_cast<std::uint32_t>(tdata.size()));
        appendLe32(nodes, static_cast<std::uint32_t>(s.data.size()));
        appendLe16(nodes, s.palette);
        // The flag says that the offset counts from tdata and not from ldata.
        appendLe16(nodes, 1);
        tdata.insert(tdata.end(), s.data.begin(), s.data.end());
    }
    writeLe32(f, 52, literal);
    writeLe32(f, 56, static_cast<std::uint32_t>(ldata.size()));
    writeLe32(f, 60, literal + static_cast<std::uint32_t>(ldata.size()));
    writeLe32(f, 64, static_cast<std::uint32_t>(tdata.size()));
    // The order must match the offsets already written in the header.
    f.insert(f.end(), nodes.begin(), nodes.end());
    f.insert(f.end(), palNodes.begin(), palNodes.end());
    f.insert(f.end(), ldata.begin(), ldata.end());
    f.insert(f.end(), tdata.begin(), tdata.end());
    return f;
}

// 256 colours: entry i is (i, red, green), alpha 255.
inline std::vector<std::uint8_t> rampPalette(std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < 256; ++i) {
        // Red tells a test which index was drawn, and the constant green tells it which palette
        // was used.
        p.push_back(static_cast<std::uint8_t>(i));
        p.push_back(green);
        p.push_back(blue);
        p.push_back(255);
    }
    return p;
}

// Data with the 4-byte unpacked size the packed formats start with.
inline std::vector<std::uint8_t> sized(std::uint32_t size, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    // The size is that of the unpacked pixels, not of data: sized(2, {0x42, 1}) gives 2, 0, 0, 0,
    // 0x42, 1.
    appendLe32(out, size);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// One sprite of an SFF 1 file, which carries its picture as a PCX with its own palette or shares a
// palette through samePalette.
struct V1Sprite {
    std::int16_t group = 0;
    std::int16_t number = 0;
    std::int16_t axisX = 0;
    std::int16_t axisY = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::vector<std::uint8_t> pixels;  // stored raw (encoding 0); empty makes a linked sprite
    std::uint16_t link = 0;
    bool samePalette = false;
    std::uint8_t paletteGreen = 0;  // the palette is rampPalette(green, 0) without alpha
};

// Writes the header and then the sprites as a chain, each a 32-byte subheader followed by its PCX,
// with the offset of the next one in front.
inline std::vector<std::uint8_t> sff1(const std::vector<V1Sprite>& sprites) {
    std::vector<std::uint8_t> f(512, 0);
    const std::string sig = "ElecbyteSpr";
    std::copy(sig.begin(), sig.end(), f.begin());
    f[12] = 0;
    f[13] = 1;
    f[14] = 0;
    f[15] = 1;
    writeLe32(f, 20, static_cast<std::uint32_t>(sprites.size()));
    writeLe32(f, 24, 512);
    writeLe32(f, 28, 32);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const V1Sprite& s = sprites[i];
        std::vector<std::uint8_t> pcx;
        if (!s.pixels.empty()) {
            pcx.assign(128, 0);
            pcx[0] = 10;
            pcx[1] = 5;
            pcx[2] = 0;
            pcx[3] = 8;
            // PCX stores the last column and row, not the size, so a picture one pixel wide has 0
            // here.
            writeLe16(pcx, 8, static_cast<std::uint16_t>(s.width - 1));
            writeLe16(pcx, 10, static_cast<std::uint16_t>(s.height - 1));
            pcx[65] = 1;
            writeLe16(pcx, 66, s.width);
            pcx.insert(pcx.end(), s.pixels.begin(), s.pixels.end());
            // The palette is 256 x 3 = 768 bytes straight after the pixels; a sprite that shares
            // one leaves them out.
            if (!s.samePalette)
                for (int c = 0; c < 256; ++c) {
                    pcx.push_back(static_cast<std::uint8_t>(c));
                    pcx.push_back(s.paletteGreen);
                    pcx.push_back(0);
                }
        }
        const std::uint32_t here = static_cast<std::uint32_t>(f.size());
        const bool last = i + 1 == sprites.size();
        // A first sprite of one pixel with a palette has 128 + 1 + 768 = 897 bytes of PCX, so the
        // next starts at 512 + 32 + 897 = 1441. The last one has 0, which ends the chain.
        const std::uint32_t next = last ? 0 : here + 32 + static_cast<std::uint32_t>(pcx.size());
        appendLe32(f, next);
        appendLe32(f, static_cast<std::uint32_t>(pcx.size()));
        appendLe16(f, static_cast<std::uint16_t>(s.axisX));
        appendLe16(f, static_cast<std::uint16_t>(s.axisY));
        appendLe16(f, static_cast<std::uint16_t>(s.group));
        appendLe16(f, static_cast<std::uint16_t>(s.number));
        appendLe16(f, s.link);
        f.push_back(s.samePalette ? 1 : 0);
        // The fields above fill 19 bytes; the zeros bring the subheader to the 32 that next counts
        // on.
        f.resize(here + 32, 0);
        f.insert(f.end(), pcx.begin(), pcx.end());
    }
    return f;
}

}  // namespace tessivane::test
