#!/usr/bin/env python3
"""Writes the face fuzzer's seeds: a tiny TrueType face (a square, a triangle and a space mapped
to "A", "B" and " ") and a tiny BDF bitmap face, both written from the formats' own tables, so
that the fuzzer starts inside FreeType's TrueType and BDF drivers.
    fuzz/make_face_seeds.py DIR"""
import struct
import sys


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def glyph(contours):
    """A simple glyph of on-curve points; contours are lists of (x, y)."""
    points = [p for c in contours for p in c]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes([1] * len(points))  # on curve, 16-bit deltas
    x = y = 0
    for px, _ in points:
        out += struct.pack(">h", px - x)
        x = px
    for _, py in points:
        out += struct.pack(">h", py - y)
        y = py
    return out + b"\0" * (len(out) % 2)


def truetype():
    glyphs = [b"", glyph([[(100, 0), (100, 700), (500, 700), (500, 0)]]),
              glyph([[(50, 0), (300, 700), (550, 0)]]), b""]
    glyf = b"".join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    loca = struct.pack(">%dH" % len(offsets), *[o // 2 for o in offsets])
    units = 1000
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, units,
                       0, 0, 0, -200, 600, 800, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 550, 1, 0, 0,
                       0, 0, 0, 0, 0, 0, 4)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 4, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">" + "Hh" * 4, 600, 0, 600, 100, 600, 50, 300, 0)
    # cmap format 4: " " -> 3, "A" -> 1, "B" -> 2, then the closing segment.
    ends, starts, deltas = [0x20, 0x42, 0xFFFF], [0x20, 0x41, 0xFFFF], [3 - 0x20, 1 - 0x41, 1]
    seg = len(ends)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * seg, 0, 2 * seg, 4, 1, 2 * seg - 4)
    sub += struct.pack(">%dH" % seg, *ends) + b"\0\0" + struct.pack(">%dH" % seg, *starts)
    sub += struct.pack(">%dh" % seg, *deltas) + struct.pack(">%dH" % seg, *[0] * seg)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"post": post}
    count = len(tables)
    out = struct.pack(">IHHHH", 0x00010000, count, 128, 3, count * 16 - 128)
    offset = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


BDF = """STARTFONT 2.1
FONT -seed-tiny-medium-r-normal--8-80-75-75-c-50-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 5 8 0 -1
STARTPROPERTIES 3
FONT_ASCENT 7
FONT_DESCENT 1
DEFAULT_CHAR 32
ENDPROPERTIES
CHARS 3
STARTCHAR space
ENCODING 32
SWIDTH 500 0
DWIDTH 5 0
BBX 1 1 0 0
BITMAP
00
ENDCHAR
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 5 0
BBX 4 7 0 0
BITMAP
60
90
90
F0
90
90
90
ENDCHAR
STARTCHAR j
ENCODING 106
SWIDTH 500 0
DWIDTH 5 0
BBX 3 8 -1 -1
BITMAP
20
00
20
20
20
20
A0
40
ENDCHAR
ENDFONT
"""

if __name__ == "__main__":
    folder = sys.argv[1]
    with open(folder + "/tiny.ttf", "wb") as f:
        f.write(truetype())
    with open(folder + "/tiny.bdf", "w") as f:
        f.write(BDF)
