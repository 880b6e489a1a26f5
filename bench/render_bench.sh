#!/usr/bin/env bash
# `tessivane-cli render --scale 4` of 1000 characters (a 60000 x 128 picture) against a Pillow
# script that draws the same pixels: the glyphs cut from the font's picture, index 0 transparent,
# put side by side, enlarged four times, saved as PNG. Checks that both give the same pixels and
# prints both files' sizes. Goal: at most half of Pillow's time.
#   bench/render_bench.sh [BUILD_DIR]      (default build; hyperfine from scripts/install-deps
#                                           --bench, Pillow from the python3-pil package)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_setup.sh
python=/usr/bin/python3  # the system's, where python3-pil puts Pillow

# A strip of 64 glyphs, 15 x 32 pixels each behind a magenta separator column, drawn in three
# colours over the transparent index 0; an 8-bit PCX written byte by byte (no byte needs a run).
"$python" - "$work/strip.pcx" <<'PY'
import struct, sys
width, height = 64 * 16, 32
header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72)
header += bytes(48) + struct.pack("<BBHH", 0, 1, width, 1) + bytes(58)
rows = bytearray()
for y in range(height):
    for x in range(width):
        g, c = divmod(x, 16)
        rows.append(2 if c == 0 else (1 + (g + c + y) % 3 if (c * 3 + y + g) % 5 < 3 else 0))
palette = bytearray(768)
palette[3:15] = bytes([255, 255, 255, 255, 0, 255, 200, 40, 40, 30, 90, 220])
open(sys.argv[1], "wb").write(header + rows + b"\x0c" + palette)
PY
symbols="ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-"
text=$(for _ in $(seq 16); do printf '%s' "$symbols"; done | head -c 1000)
"$cli" generate --image "$work/strip.pcx" --symbols "$symbols" --split-color '#FF00FF' \
    --size 15,32 --output "$work/font.fnt" --yes >/dev/null

cat >"$work/pillow_render.py" <<'PY'
import sys
from PIL import Image

strip, symbols, text, out = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
picture = Image.open(strip)
picture.info["transparency"] = 0
glyphs = picture.convert("RGBA")
place = {s: (1 + 16 * i, 15) for i, s in enumerate(symbols)}
width = sum(place[c][1] for c in text)
drawn = Image.new("RGBA", (width, picture.height), (0, 0, 0, 0))
pen = 0
for c in text:
    x, w = place[c]
    drawn.paste(glyphs.crop((x, 0, x + w, picture.height)), (pen, 0))
    pen += w
drawn.resize((width * 4, picture.height * 4), Image.NEAREST).save(out)
PY

render=("$cli" render "$work/font.fnt" --text "$text" --scale 4 --output "$work/ours.png")
pillow=("$python" "$work/pillow_render.py" "$work/strip.pcx" "$symbols" "$text" "$work/pillow.png")
"${render[@]}"
"${pillow[@]}"
"$python" - "$work/ours.png" "$work/pillow.png" <<'PY'
import sys
from PIL import Image
ours, theirs = (Image.open(p) for p in sys.argv[1:3])
print(f"ours {ours.size} {ours.mode}; Pillow's {theirs.size} {theirs.mode}")
if ours.convert("RGBA").tobytes() != theirs.convert("RGBA").tobytes():
    sys.exit("DIFFERENT pixels")
print("same pixels")
PY
echo "sizes: ours $(stat -c %s "$work/ours.png") bytes, Pillow's $(stat -c %s "$work/pillow.png") bytes"
hyperfine -N --warmup 3 --min-runs 20 --style basic \
    -n tessivane-cli "$(printf '%q ' "${render[@]}")" \
    -n pillow "$(printf '%q ' "${pillow[@]}")"
