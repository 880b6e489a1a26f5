/*
 * Turns the bytes of an SFF 1 or SFF 2 sprite file into an SffFile, and later one sprite of it
 * into pixels. readSff fills a Reader in a fixed order, header, palettes, then sprites, because
 * the header sets the offsets and counts that the other two steps use and each step stops the load
 * at its first error. Sprites hold offsets into the file, not pixels, so decodeSprite must be
 * given the same bytes that readSff had. Links are resolved while reading: each linked sprite
 * names the sprite that owns its data, and decodeSprite goes there in one hop. A picture that
 * cannot be made is reported either as a failure, where the engine stops, or as a note, where it
 * carries on without it.
 */
#include "fontgen/fnt_v2/sff_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "base/byte_fields.h"
#include "fontgen/fnt_v2/sprite_codec.h"
#include "image/png_codec.h"

namespace tessivane {
namespace {

// Written out as 12 chars because the closing zero is part of what is compared.
constexpr char kSignature[12] = {'E', 'l', 'e', 'c', 'b', 'y', 't', 'e', 'S', 'p', 'r', 0};
// Fonts hold a handful; more than this is no font and would only cost memory.
constexpr std::uint32_t kMaxPalettes = 4096;

// Reinterprets the 16 bits as signed, so the bytes FF FF give -1.
std::int16_t readI16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(readLe16(b, at));
}

// Each byte is widened to 32 bits before its shift. Red 255, green 128, blue 0, alpha 255 give
// 0xFF0080FF.
SffColor color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return SffColor{r} | (SffColor{g} << 8) | (SffColor{b} << 16) | (SffColor{a} << 24);
}

std::string spriteName(const SffSprite& s, std::size_t i) {
    return "sprite " + std::to_string(i) + " (" + std::to_string(s.group) + "," +
           std::to_string(s.number) + ")";
}

// State of one load. The read methods return false once `error` is set, and `file` may then be
// half filled, so readSff hands it out only after all of them succeed.
struct Reader {
    std::span<const std::uint8_t> bytes;
    SffFile file;
    std::string error;

    // Returns false so that a reading method can record its message and leave in one statement.
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // Fills the version, counts and block offsets. The length is tested again before each deeper
    // group of fields, so a short file gives an error instead of a read past its end.
    bool readHeader() {
        if (bytes.size() < 12 || std::memcmp(bytes.data(), kSignature, 12) != 0)
            return fail(
                "it is not an Elecbyte sprite file (it does not start with \"ElecbyteSpr\")");
        if (bytes.size() < 16) return fail("its header is cut short");
        // The version is stored lowest byte first: bytes 0, 1, 0, 2 become {2, 0, 1, 0}, which
        // versionText shows as "2.01".
        file.version = {bytes[15], bytes[14], bytes[13], bytes[12]};
        if (file.major() == 1) {
            if (bytes.size() < 32) return fail("its header is cut short");
            // For SFF 1 paletteCount stays 0, so readPalettes does nothing and the palettes come
            // from the sprites' own PCX data.
            file.spriteCount = readLe32(bytes, 20);
            firstSprite = readLe32(bytes, 24);
            return true;
        }
        if (file.major() != 2)
            return fail("its SFF version " + file.versionText() +
                        " is not one the engine reads (1 or 2)");
        // The last field read below sits at 60 and takes four bytes, hence 64.
        if (bytes.size() < 64) return fail("its header is cut short");
        firstSprite = readLe32(bytes, 36);
        file.spriteCount = readLe32(bytes, 40);
        firstPalette = readLe32(bytes, 44);
        file.paletteCount = readLe32(bytes, 48);
        file.literalOffset = readLe32(bytes, 52);
        file.translatedOffset = readLe32(bytes, 60);
        return true;
    }

    // Puts palette i at list position i, growing the list when needed. The list starts with the
    // preset slots, so the first 12 palettes replace those and number 12 is the first to lengthen
    // it.
    void listPalette(std::size_t i, const SffPalette& p) {
        if (i >= file.palettes.size()) file.palettes.resize(i + 1, SffPalette{});
        file.palettes[i] = p;
    }

    // Each entry ends in one of three ways: a repeat of an earlier group and number, a link
    // (length 0), or colours of its own. Whichever it is, slot i gets filled, because sprites
    // refer to palettes by list position.
    bool readPalettes() {
        // A palette takes 1024 bytes in memory, so the limit keeps the list to about 4 MB.
        if (file.paletteCount > kMaxPalettes)
            return fail("it claims " + std::to_string(file.paletteCount) +
                        " palettes, more than any font holds (at most " +
                        std::to_string(kMaxPalettes) + " are read)");
        for (std::uint32_t i = 0; i < file.paletteCount; ++i) {
            // Computed in 64 bits so that a large offset from the header cannot wrap round to a
            // place inside the file.
            const std::uint64_t at = std::uint64_t{firstPalette} + std::uint64_t{i} * 16;
            if (!holds(bytes, at, kSffPaletteNodeSize))
                return fail("palette " + std::to_string(i) + "'s entry lies past the file's end");
            SffPaletteNode n;
            n.group = readI16(bytes, at);
            n.number = readI16(bytes, at + 2);
            n.colorCount = readI16(bytes, at + 4);
            n.link = readLe16(bytes, at + 6);
            n.offset = readLe32(bytes, at + 8);
            n.length = readLe32(bytes, at + 12);
            const auto key = std::make_pair(n.group, n.number);
            SffPalette pal{};
            // A repeat is tested before the length, so its own link or colours are not looked at,
            // and a bad link in it does not fail the load.
            const auto old = file.paletteTable.find(key);
            if (old != file.paletteTable.end()) {
                n.repeated = true;
                n.listIndex = old->second;
                // Copied by value because listPalette may resize the list, which would leave a
                // reference dangling.
                pal = file.palettes[old->second];
                file.notes.push_back("palette " + std::to_string(i) + " repeats palette (" +
                                     std::to_string(n.group) + "," + std::to_string(n.number) +
                                     "); the engine keeps the first");
            } else if (n.length == 0) {
                // The list holds the preset palettes and those read so far, no more.
                const std::size_t known = std::max<std::size_t>(kEnginePresetPalettes, i);
                // Palette 3 may link to 0 through 11, though a preset slot not yet filled gives a
                // blank palette; palette 20 may link to 0 through 19. Beyond that the list has no
                // such element to copy.
                if (n.link >= known)
                    return fail("palette " + std::to_string(i) + " links to palette " +
                                std::to_string(n.link) +
                                ", which does not exist yet: the "
                                "engine stops there");
                n.listIndex = n.link;
                pal = file.palettes[n.link];
            } else {
                const std::uint32_t data = file.literalOffset + n.offset;  // wraps as the engine's
                // Four bytes per colour: a length of 128 gives 32 entries, and the rest of the
                // palette stays zero. The cap of 256 keeps the loop inside the array.
                const std::uint32_t entries = std::min<std::uint32_t>(n.length / 4, 256);
                if (!holds(bytes, data, std::uint64_t{entries} * 4))
                    return fail("palette " + std::to_string(i) +
                                "'s colours lie past the file's "
                                "end");
                for (std::uint32_t e = 0; e < entries; ++e) {
                    const std::uint8_t* c = bytes.data() + data + e * 4;
                    std::uint8_t alpha = c[3];
                    // When the third version byte is 0 the stored alpha is ignored: entry 0
                    // becomes transparent and the others opaque.
                    if (file.version[2] == 0) alpha = e == 0 ? 0 : 255;
                    pal[e] = color(c[0], c[1], c[2], alpha);
                }
                n.listIndex = i;
            }
            // For a repeat this writes back the index already there, so the first palette stays in
            // force. The colour count on the next line is replaced by the later entry's.
            file.paletteTable[key] = n.listIndex;
            file.paletteColors[key] = n.colorCount;
            listPalette(i, pal);
            file.paletteNodes.push_back(n);
        }
        return true;
    }

    // Reads one 28-byte node and checks its format and data range, but decodes nothing. A failure
    // here ends the load of the whole file, not just of this sprite.
    bool readSpriteV2(std::size_t i) {
        const std::uint64_t at = std::uint64_t{firstSprite} + std::uint64_t{i} * 28;
        if (!holds(bytes, at, kSffSpriteNodeSize))
            return fail("sprite " + std::to_string(i) + "'s entry lies past the file's end");
        SffSprite s;
        s.group = readI16(bytes, at);
        s.number = readI16(bytes, at + 2);
        s.width = readLe16(bytes, at + 4);
        s.height = readLe16(bytes, at + 6);
        s.axisX = readI16(bytes, at + 8);
        s.axisY = readI16(bytes, at + 10);
        s.link = readLe16(bytes, at + 12);
        s.format = bytes[at + 14];
        s.colorDepth = bytes[at + 15];
        const std::uint32_t offset = readLe32(bytes, at + 16);
        s.dataLength = readLe32(bytes, at + 20);
        // Unsigned in the file, so in SFF 2 it is never negative and a linked sprite keeps its own
        // palette; see link().
        s.paletteIndex = readLe16(bytes, at + 24);
        const std::uint16_t flags = readLe16(bytes, at + 26);
        // Bit 0 of the flags picks the data block. The sum is made in 32 bits and wraps before it
        // is stored in the wider field: 0xFFFFFFF0 + 0x20 gives 0x10.
        s.dataOffset = offset + ((flags & 1) ? file.translatedOffset : file.literalOffset);
        s.source = i;
        // Length 0 means a link. This comes before the format switch, so a linked sprite's own
        // format byte is not judged.
        if (s.dataLength == 0) return link(s, i);
        switch (s.format) {
            case 0:
                // Only the depth is checked for raw data; decodeSprite copes with data running
                // past the file's end by filling with zeros.
                if (s.colorDepth != 8 && s.colorDepth != 24 && s.colorDepth != 32)
                    return fail(spriteName(s, i) + " is raw data of colour depth " +
                                std::to_string(s.colorDepth) +
                                ", which the engine does not know: it stops there");
                break;
            case 2:
            case 3:
            case 4:
                // At least four bytes are required even for a length of 1 to 3, since decodeSprite
                // skips a four-byte prefix before unpacking.
                if (!holds(bytes, s.dataOffset, std::max<std::uint32_t>(s.dataLength, 4)))
                    return fail(spriteName(s, i) +
                                "'s data runs past the file's end: the "
                                "engine stops there");
                break;
            case 10:
            case 11:
            case 12:
                // Only the start of the PNG is tested, not its stated length, because decodeSprite
                // gives the decoder everything from there to the file's end.
                if (!holds(bytes, s.dataOffset + 4, 0))
                    return fail(spriteName(s, i) +
                                "'s data lies past the file's end: the "
                                "engine stops there");
                break;
            default:
                return fail(spriteName(s, i) + " has sprite format " + std::to_string(s.format) +
                            ", which the engine does not know: it stops there");
        }
        keep(std::move(s));
        return true;
    }

    // Copies what the sprite shares with its target. The target was resolved when it was read, so
    // chains collapse: if 5 links to 3 and 3 to 1, sprite 5 gets source 1.
    bool link(SffSprite& s, std::size_t i) {
        s.linked = true;
        if (s.link < i) {
            // The reference points into file.sprites and must not be used after keep(), whose
            // push_back may move the vector.
            const SffSprite& from = file.sprites[s.link];
            s.source = from.source;
            s.width = from.width;
            s.height = from.height;
            s.colorDepth = from.colorDepth;
            s.format = from.format;
            s.pcxBytesPerLine = from.pcxBytesPerLine;
            // Applies to SFF 1, where a linked sprite has no index yet and still holds -1. With
            // this, each sprite of an SFF 1 file ends with a usable palette index.
            if (s.paletteIndex < 0) s.paletteIndex = from.paletteIndex;
            s.badLink = from.badLink;  // a sprite with no picture lends none
        } else {
            s.badLink = true;
            // Slot 0 exists from the start, so even a sprite without a picture holds a valid
            // index.
            s.paletteIndex = 0;
            file.notes.push_back(spriteName(s, i) + " links to sprite " + std::to_string(s.link) +
                                 ", not an earlier one: the engine shows nothing for it");
        }
        keep(std::move(s));
        return true;
    }

    // Every sprite read is appended, duplicates included, so that a sprite's position equals its
    // number in the file; links and `source` depend on that. Only the first with a given group and
    // number has `kept` set.
    void keep(SffSprite s) {
        const auto key = std::make_pair(s.group, s.number);
        s.kept = seen.insert(key).second;
        file.sprites.push_back(std::move(s));
    }

    // SFF 1 sprites form a chain. `header` is the offset of this entry and leaves as that of the
    // next; `prev` is the last sprite with a picture of its own, or -1 before the first.
    bool readSpriteV1(std::size_t i, std::uint64_t& header, std::int64_t& prev) {
        if (!holds(bytes, header, 18))
            return fail("sprite " + std::to_string(i) + "'s entry lies past the file's end");
        SffSprite s;
        const std::uint32_t next = readLe32(bytes, header);
        std::uint32_t size = readLe32(bytes, header + 4);
        s.axisX = readI16(bytes, header + 8);
        s.axisY = readI16(bytes, header + 10);
        s.group = readI16(bytes, header + 12);
        s.number = readI16(bytes, header + 14);
        s.link = readLe16(bytes, header + 16);
        s.source = i;
        const std::uint64_t pcx = header + 32;
        // Moved on before any successful return, so that a linked sprite does not break the chain.
        // The PCX position has already been taken from the old value.
        header = next;
        if (size == 0) return link(s, i);
        if (!holds(bytes, pcx - 14, 1)) return fail(spriteName(s, i) + "'s entry is cut short");
        // The first picture has nothing to share, so with prev at -1 it is read as having its own
        // palette, whatever the byte says.
        const bool samePalette = bytes[pcx - 14] != 0 && prev >= 0;
        // The distance to the next entry overrides the stated size: a picture at 544 with the next
        // entry at 2000 has 1456 bytes. A next offset that does not lie beyond the picture leaves
        // the stated size in use.
        if (next > pcx) size = next - static_cast<std::uint32_t>(pcx);
        const std::uint32_t paletteSize = samePalette ? 0 : 768;
        // Room for the 128-byte PCX header and, if present, the 768-byte palette. Without this
        // minimum the subtraction that gives dataLength could wrap below zero.
        size = std::max(size, 128 + paletteSize);
        if (!holds(bytes, pcx, 68) || !holds(bytes, pcx, size))
            return fail(spriteName(s, i) +
                        "'s picture runs past the file's end: the engine "
                        "stops there");
        if (bytes[pcx + 3] != 8)
            return fail(spriteName(s, i) + "'s picture has " + std::to_string(bytes[pcx + 3]) +
                        " bits per pixel; the engine reads only 8 and stops there");
        // PCX stores the first and last column, both included, so 0 and 15 make a width of 16.
        s.width =
            static_cast<std::uint16_t>(readLe16(bytes, pcx + 8) - readLe16(bytes, pcx + 4) + 1);
        s.height =
            static_cast<std::uint16_t>(readLe16(bytes, pcx + 10) - readLe16(bytes, pcx + 6) + 1);
        // 0 marks data that is not run-length packed, which decodeSprite copies as it stands.
        s.pcxBytesPerLine = bytes[pcx + 2] == 1 ? readLe16(bytes, pcx + 66) : 0;
        s.dataOffset = pcx + 128;
        s.dataLength = size - 128 - paletteSize;
        if (samePalette) {
            // Shares the list index, so sprites with a common palette do not add copies to the
            // list.
            s.paletteIndex = file.sprites[static_cast<std::size_t>(prev)].paletteIndex;
        } else {
            SffPalette pal{};
            // The palette is the last 768 bytes of the picture, as 256 red, green, blue triples.
            // Entry 0 is made transparent.
            const std::uint8_t* c = bytes.data() + pcx + size - 768;
            for (std::size_t e = 0; e < 256; ++e)
                pal[e] = color(c[3 * e], c[3 * e + 1], c[3 * e + 2], e == 0 ? 0 : 255);
            // Taken before the push, so it is the new palette's position. The presets fill 0 to
            // 11, so the first one gets 12.
            s.paletteIndex = static_cast<std::int64_t>(file.palettes.size());
            file.palettes.push_back(pal);
        }
        // Linked sprites returned earlier and leave `prev` alone, so a shared palette is looked up
        // on a sprite that had real data.
        prev = static_cast<std::int64_t>(i);
        keep(std::move(s));
        return true;
    }

    bool readSprites() {
        if (file.major() == 1) {
            // Each entry takes 18 bytes at least; a count beyond that can only loop.
            if (file.spriteCount > bytes.size() / 18 + 1)
                return fail("it claims " + std::to_string(file.spriteCount) +
                            " sprites, more than the file can hold");
            // Kept in 64 bits, as the PCX position is worked out from it by addition.
            std::uint64_t header = firstSprite;
            std::int64_t prev = -1;
            for (std::size_t i = 0; i < file.spriteCount; ++i)
                if (!readSpriteV1(i, header, prev)) return false;
            return true;
        }
        // No limit on the count is needed here: each sprite needs its own 28 bytes in the file,
        // and the first that lies outside ends the loop.
        for (std::size_t i = 0; i < file.spriteCount; ++i)
            if (!readSpriteV2(i)) return false;
        return true;
    }

    std::uint32_t firstSprite = 0;
    std::uint32_t firstPalette = 0;
    std::set<std::pair<std::int16_t, std::int16_t>> seen;
};

// For sprites the engine stops on. Cases where it merely shows nothing set `note` and leave
// `failure` empty.
bool bad(SpritePicture& p, std::string failure) {
    p.kind = SpriteKind::none;
    p.failure = std::move(failure);
    return false;
}

// PCX run-length data of an SFF 1 sprite, as the engine unpacks it: runs stop at each line's end
// and only the first `width` bytes of a line are kept.
UnpackedSprite unpackPcx(std::span<const std::uint8_t> rle, std::size_t width, std::size_t count,
                         std::size_t bytesPerLine) {
    // `i` is the byte read next, `j` the pixel written next and `k` the column in the packed line,
    // padding included. The caller must pass at least one byte and a line length above 0.
    UnpackedSprite out;
    std::vector<std::uint8_t> p;
    try {
        p.assign(count, 0);
    } catch (const std::bad_alloc&) {
        out.failure = "there is not enough memory for its pixels";
        return out;
    }
    std::size_t i = 0, j = 0, k = 0;
    // Stays on the last byte instead of leaving the data, so short data is filled out by reading
    // that byte again.
    const auto advance = [&] {
        if (i + 1 < rle.size()) ++i;
    };
    while (j < count) {
        // Noted before anything is read: when already on the last byte, no later pass can bring
        // new input.
        const bool stuck = i + 1 == rle.size();
        std::size_t n = 1;
        std::uint8_t d = rle[i];
        advance();
        // The top two bits mark a run and the lower six give its length: C5 07 is five pixels of
        // 7. A pixel of C0 or above therefore needs a run, such as C1 FF.
        if (d >= 0xC0) {
            n = d & 0x3F;
            d = rle[i];
            advance();
        }
        // An empty run writes no pixel, and on the last byte it would be read again for ever, so
        // the loop has to be left here.
        if (n == 0 && stuck) {
            out.failure =
                "its PCX data ends in an empty run, where the engine's decoder never "
                "stops";
            return out;
        }
        // At the line's end n is set to 1 so that the loop's decrement ends the run. With width 3
        // and 4 bytes per line, a run of 6 writes three pixels, spends one on padding and drops
        // the other two.
        for (; n > 0; --n) {
            if (k < width && j < count) p[j++] = d;
            if (++k == bytesPerLine) {
                k = 0;
                n = 1;
            }
        }
    }
    out.pixels = std::move(p);
    return out;
}

}  // namespace

// The format byte has no meaning in SFF 1, where it stays 0, so the version is tested first.
std::string sffFormatName(std::uint8_t format, int sffMajor) {
    if (sffMajor == 1) return "PCX";
    switch (format) {
        case 0:
            return "raw";
        case 2:
            return "RLE8";
        case 3:
            return "RLE5";
        case 4:
            return "LZ5";
        case 10:
            return "PNG8";
        case 11:
            return "PNG24";
        case 12:
            return "PNG32";
        default:
            return "format " + std::to_string(format);
    }
}

// The lowest of the four version bytes is left out.
std::string SffFile::versionText() const {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) +
           std::to_string(version[2]);
}

// On failure only `error` is set and the partly read file is dropped.
SffRead readSff(std::span<const std::uint8_t> bytes) {
    SffRead out;
    Reader r;
    r.bytes = bytes;
    // The blank presets must be in place before any palette is read: links and sprite palette
    // indexes below 12 rely on those slots.
    for (std::size_t i = 0; i < kEnginePresetPalettes; ++i) r.file.palettes.push_back({});
    if (!r.readHeader() || !r.readPalettes() || !r.readSprites()) {
        out.error = r.error;
        return out;
    }
    out.file = std::move(r.file);
    return out;
}

// An index outside the sprite list throws std::out_of_range. Results with kind `none` may still
// carry a width and height, so callers have to look at the kind first.
SpritePicture decodeSprite(const SffFile& file, std::span<const std::uint8_t> bytes,
                           std::size_t index) {
    SpritePicture p;
    const SffSprite& node = file.sprites.at(index);
    if (node.badLink) {
        p.note = "it links to no earlier sprite";
        return p;
    }
    // `node` is the sprite asked for and `s` the one that owns the data. A source is never itself
    // a link, so one step is enough.
    const SffSprite& s = file.sprites.at(node.source);
    if (s.dataLength == 0) {
        p.note = "it has no data";
        return p;
    }
    // Limited before anything is allocated: 4096 x 4096 is just allowed. The product is made in 64
    // bits, since two 16-bit sizes can overflow an int.
    const std::uint64_t count = std::uint64_t{s.width} * s.height;
    if (count > kMaxSpritePixels) {
        bad(p, "it is " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                   " pixels, more than any glyph this program reads");
        return p;
    }
    p.width = s.width;
    p.height = s.height;
    // Gives the part of the range that lies in the file, possibly shorter than asked. The first
    // test keeps the subtraction below from wrapping.
    const auto available = [&](std::uint64_t at, std::uint64_t length) {
        if (at >= bytes.size()) return std::span<const std::uint8_t>{};
        return bytes.subspan(
            static_cast<std::size_t>(at),
            static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size() - at)));
    };
    UnpackedSprite unpacked;
    if (file.major() == 1) {
        const auto data = available(s.dataOffset, s.dataLength);
        // Unpacked data is copied whole and left to the pixel count check at the end. unpackPcx
        // cannot take empty data, so that goes this way too.
        if (s.pcxBytesPerLine == 0 || data.empty()) {
            unpacked.pixels.emplace(data.begin(), data.end());
        } else {
            unpacked = unpackPcx(data, s.width, static_cast<std::size_t>(count), s.pcxBytesPerLine);
        }
        p.ownPalette.assign(file.palettes[static_cast<std::size_t>(node.paletteIndex)].begin(),
                            file.palettes[static_cast<std::size_t>(node.paletteIndex)].end());
    } else {
        switch (s.format) {
            case 0: {
                const int bytesPer = s.colorDepth / 8;
                const std::uint64_t need = count * static_cast<std::uint64_t>(bytesPer);
                // Eight-bit data must match the pixel count exactly, while deeper data may be
                // longer than needed: 10 x 10 at 24 bits needs 300 bytes, and 310 pass.
                if (s.colorDepth == 8) {
                    if (s.dataLength != count) {
                        p.note = "its raw data is not one byte per pixel: the engine shows nothing";
                        return p;
                    }
                } else if (s.dataLength < need) {
                    bad(p, "its raw data is shorter than its " + std::to_string(s.width) + " x " +
                               std::to_string(s.height) + " pixels");
                    return p;
                }
                // Past the file's end the engine reads zeros.
                std::vector<std::uint8_t> raw(static_cast<std::size_t>(need), 0);
                const auto data = available(s.dataOffset, need);
                std::copy(data.begin(), data.end(), raw.begin());
                // Indexed pixels leave the switch for the common ending; the deeper ones are
                // finished here.
                if (s.colorDepth == 8) {
                    unpacked.pixels = std::move(raw);
                    break;
                }
                p.kind = SpriteKind::rgba;
                p.pixels.resize(static_cast<std::size_t>(count) * 4);
                for (std::size_t k = 0; k < count; ++k) {
                    const std::uint8_t* from = raw.data() + k * bytesPer;
                    std::copy_n(from, 3, p.pixels.data() + k * 4);
                    // 24-bit data has no alpha byte, so each pixel is made opaque.
                    p.pixels[k * 4 + 3] = bytesPer == 4 ? from[3] : 255;
                }
                return p;
            }
            case 2:
            case 3:
            case 4: {
                // The first four bytes are not packed data. Raising the length to 4 before
                // subtracting keeps a shorter one from wrapping to a huge value.
                const std::uint32_t length = std::max<std::uint32_t>(s.dataLength, 4) - 4;
                const auto data = available(s.dataOffset + 4, length);
                const std::size_t n = static_cast<std::size_t>(count);
                unpacked = s.format == 2   ? unpackRle8(data, n)
                           : s.format == 3 ? unpackRle5(data, n)
                                           : unpackLz5(data, n);
                break;
            }
            // Reached only by formats 10, 11 and 12, as readSpriteV2 turns away all others.
            default: {
                const auto png = available(s.dataOffset + 4, bytes.size());
                if (s.format == 10) {
                    if (!checkPngComplete(png)) {
                        bad(p, "its PNG data cannot be decoded: the engine stops there");
                        return p;
                    }
                    std::optional<IndexedPixels> indexed = decodePngIndexed(png);
                    if (!indexed) {
                        // Decoding again as full colour tells two cases apart: a sound PNG of
                        // another kind is merely not shown, while data that fails here too is a
                        // failure.
                        if (decodePngRgba(png)) {
                            p.note = "its PNG8 data is not a palette PNG: the engine shows nothing";
                            return p;
                        }
                        bad(p, "its PNG data cannot be decoded: the engine stops there");
                        return p;
                    }
                    // The sprite's own colours are all opaque here, entry 0 included.
                    for (const Rgb& c : indexed->palette)
                        p.ownPalette.push_back(color(c.red, c.green, c.blue, 255));
                    unpacked.pixels = std::move(indexed->indices);
                    break;
                }
                std::optional<RgbaPixels> rgba = decodePngRgba(png);
                if (!rgba) {
                    bad(p, "its PNG data cannot be decoded: the engine stops there");
                    return p;
                }
                // The PNG carries its own size, which need not agree with the entry checked above,
                // so the limit is applied again.
                if (std::uint64_t{static_cast<std::uint32_t>(rgba->width)} * rgba->height >
                    kMaxSpritePixels) {
                    bad(p, "its PNG picture is larger than any glyph this program reads");
                    return p;
                }
                // The picture keeps the PNG's size, not the entry's. The note on a difference does
                // not mean that the picture is missing.
                p.kind = SpriteKind::rgba;
                p.width = rgba->width;
                p.height = rgba->height;
                p.pixels = std::move(rgba->rgba);
                if (p.width != s.width || p.height != s.height)
                    p.note = "its PNG picture is " + std::to_string(p.width) + " x " +
                             std::to_string(p.height) + " pixels, its entry says " +
                             std::to_string(s.width) + " x " + std::to_string(s.height) +
                             ": the engine stretches it";
                return p;
            }
        }
    }
    // An unpacker that gives no pixels may or may not explain why: with a failure text the engine
    // stops, without one it shows nothing.
    if (!unpacked.pixels) {
        if (!unpacked.failure.empty())
            bad(p, unpacked.failure);
        else
            p.note = "it has no pixel data: the engine shows nothing";
        return p;
    }
    // A sprite with width or height 0 ends here as well. Past this test there is exactly one index
    // per pixel, so users of the picture can address it by row and width.
    if (unpacked.pixels->empty() || unpacked.pixels->size() != count) {
        p.note = unpacked.pixels->empty() ? "it has no pixels: the engine shows nothing"
                                          : "its pixel count does not match its size: the engine "
                                            "shows nothing";
        return p;
    }
    p.kind = SpriteKind::indexed;
    p.pixels = std::move(*unpacked.pixels);
    return p;
}

}  // namespace tessivane
