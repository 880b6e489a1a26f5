#!/usr/bin/env bash
# Whole-process `tessivane-cli decode` against netpbm's pcxtoppm and against bench/io_only on
# 4096 x 4096 pictures: noise (the worst case for run-length data) and run-heavy gingham, 24-bit
# and 8-bit; checks that ours and pcxtoppm give the same pixels. Two rows per kind:
#   file      `decode X --output F` (a temporary beside F, flushed to the disk, renamed over F,
#             the folder synced: never a partial file) against `pcxtoppm X > F` (a plain
#             redirect, nothing flushed) and `io_only X F SIZE` (the same reads, the same writes
#             of the same size to a temporary, the same flush, rename and folder sync);
#   redirect  `decode X --output - > F` against `pcxtoppm X > F` and `io_only X - SIZE > F`: all
#             three write to a shell redirect and flush nothing, the like-for-like comparison;
#   pipe      the same three into `cat > /dev/null` (goal within 1.25 x of io_only).
# io_only decodes nothing: it reads X in 1 MiB blocks and writes SIZE bytes (the output's size)
# in 1 MiB writes (see bench/io_only.cpp). Before every run the outputs are removed, so no run
# waits on the previous one's pages still going to the disk. Goals: at least 4 x faster than
# pcxtoppm, within 1.2 x of io_only. Then decode to PNG against decode to PPM, and the peak
# memory of decode, scan and generate of a 64-megapixel 8-bit PCX (goal under 32 MiB each).
#   bench/compare_peers.sh [BUILD_DIR]     (default build; netpbm and hyperfine come from
#                                           scripts/install-deps --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps --bench
source bench/bench_setup.sh
io_only="$build/bench/io_only"
[[ -x "$io_only" ]] || cmake --build "$build" --target io_only >/dev/null
side=4096

# The pictures come from netpbm too, so neither side decodes a file its own writer made.
pgmnoise -randomseed=1 "$side" "$side" >"$work/red.pgm" 2>/dev/null
pgmnoise -randomseed=2 "$side" "$side" >"$work/green.pgm" 2>/dev/null
pgmnoise -randomseed=3 "$side" "$side" >"$work/blue.pgm" 2>/dev/null
rgb3toppm "$work/red.pgm" "$work/green.pgm" "$work/blue.pgm" | ppmtopcx -24bit >"$work/noise24.pcx" 2>/dev/null
pgmtoppm white "$work/red.pgm" 2>/dev/null | ppmtopcx -8bit >"$work/noise8.pcx" 2>/dev/null
ppmpat -randomseed=4 -gingham3 "$side" "$side" >"$work/runs.ppm" 2>/dev/null
ppmtopcx -24bit "$work/runs.ppm" >"$work/runs24.pcx" 2>/dev/null
ppmtopcx -8bit "$work/runs.ppm" >"$work/runs8.pcx" 2>/dev/null

# The PPM headers may differ in spacing; the pixel bodies must not.
outsize=$((side * side * 3 + 20))
body() { tail -c "$((side * side * 3))" "$1"; }

status=0
results=()
for kind in noise24 noise8 runs24 runs8; do
    pcx="$work/$kind.pcx"
    echo "== $kind.pcx: $(stat -c %s "$pcx") bytes"
    "$cli" decode "$pcx" --output "$work/ours.ppm"
    pcxtoppm "$pcx" >"$work/theirs.ppm" 2>/dev/null
    "$cli" decode "$pcx" --output - >"$work/ours-stdout.ppm"
    if cmp -s <(body "$work/ours.ppm") <(body "$work/theirs.ppm") &&
        cmp -s "$work/ours.ppm" "$work/ours-stdout.ppm"; then
        echo "same pixels"
    else
        echo "DIFFERENT pixels" >&2
        status=1
    fi
    outputs="$work/ours.ppm $work/theirs.ppm $work/io.ppm"
    hyperfine -N --warmup 2 --min-runs 10 --style basic --export-json "$work/$kind-file.json" \
        --prepare "rm -f $outputs" \
        -n tessivane-cli "$cli decode $pcx --output $work/ours.ppm" \
        -n pcxtoppm "sh -c 'pcxtoppm $pcx > $work/theirs.ppm'" \
        -n io_only "$io_only $pcx $work/io.ppm $outsize" >/dev/null
    hyperfine -N --warmup 2 --min-runs 10 --style basic --export-json "$work/$kind-redirect.json" \
        --prepare "rm -f $outputs" \
        -n tessivane-cli "sh -c '$cli decode $pcx --output - > $work/ours.ppm'" \
        -n pcxtoppm "sh -c 'pcxtoppm $pcx > $work/theirs.ppm'" \
        -n io_only "sh -c '$io_only $pcx - $outsize > $work/io.ppm'" >/dev/null
    hyperfine -N --warmup 2 --min-runs 10 --style basic --export-json "$work/$kind-pipe.json" \
        -n tessivane-cli "sh -c '$cli decode $pcx --output - | cat > /dev/null'" \
        -n pcxtoppm "sh -c 'pcxtoppm $pcx | cat > /dev/null'" \
        -n io_only "sh -c '$io_only $pcx - $outsize | cat > /dev/null'" >/dev/null
    results+=("$work/$kind-file.json" "$work/$kind-redirect.json" "$work/$kind-pipe.json")
done

echo
echo "kind     output    tessivane-cli  pcxtoppm   io_only   vs pcxtoppm (goal >= 4)  vs io_only (goal <= 1.2)"
python3 - "${results[@]}" <<'PY'
import json, os, sys
for path in sys.argv[1:]:
    runs = {r["command"]: r["mean"] for r in json.load(open(path))["results"]}
    ours, theirs, floor = runs["tessivane-cli"], runs["pcxtoppm"], runs["io_only"]
    kind, output = os.path.basename(path)[:-5].split("-")
    print(f"{kind:8} {output:8} {ours * 1000:9.1f} ms {theirs * 1000:8.1f} ms {floor * 1000:7.1f} ms"
          f"   {theirs / ours:6.1f} x faster          {ours / floor:6.2f} x")
PY

# Decode to PNG against decode to PPM of the same picture: noise is stored, not deflated (goal
# within 1.5 x of PPM), an 8-bit picture gives a palette PNG; its pixels read back the same.
echo
echo "kind     PNG          PPM         PNG / PPM (goal <= 1.5 for noise)  PNG colour type"
for kind in noise24 noise8 runs24 runs8; do
    pcx="$work/$kind.pcx"
    "$cli" decode "$pcx" --output "$work/ours.png"
    "$cli" decode "$work/ours.png" --output "$work/back.ppm"
    "$cli" decode "$pcx" --output "$work/ours.ppm"
    if ! cmp -s "$work/back.ppm" "$work/ours.ppm"; then
        echo "$kind: the PNG holds DIFFERENT pixels" >&2
        status=1
    fi
    type=$(od -An -tu1 -j25 -N1 "$work/ours.png" | tr -d ' ')
    hyperfine -N --warmup 2 --min-runs 10 --style none --export-json "$work/$kind-png.json" \
        --prepare "rm -f $work/ours.png $work/ours.ppm" \
        -n png "$cli decode $pcx --output $work/ours.png" \
        -n ppm "$cli decode $pcx --output $work/ours.ppm" >/dev/null
    python3 - "$work/$kind-png.json" "$kind" "$type" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
kind, kinds = sys.argv[2], {"2": "RGB", "3": "palette", "6": "RGBA"}
print(f"{kind:8} {runs['png'] * 1000:7.1f} ms {runs['ppm'] * 1000:7.1f} ms   {runs['png'] / runs['ppm']:6.2f} x"
      f"                          {kinds.get(sys.argv[3], sys.argv[3])}")
PY
done

# Peak memory: 8192 x 8192 at 8 bits, a picture of 64 MiB.
big=8192
pgmnoise -randomseed=5 "$big" "$big" 2>/dev/null | pgmtoppm white 2>/dev/null |
    ppmtopcx -8bit >"$work/big8.pcx" 2>/dev/null
# Noise settles a scan at its first rows; a strip keeps its separator columns to the last row, so
# the scan reads the whole file. Every 32nd column magenta, the rest grey noise.
strip_pcx() {  # SIDE SEED OUT
    pgmnoise -randomseed="$2" "$1" "$1" 2>/dev/null | pgmtoppm white 2>/dev/null |
        python3 -c '
import sys
data = sys.stdin.buffer.read()
head_end = 0
for _ in range(3):  # "P6", the size, the maximum, each ended by one whitespace byte
    head_end = data.index(b"\n", head_end) + 1
# 128 shades, so that with magenta the picture stays within an 8-bit palette.
body = bytearray(data[head_end:].translate(bytes(v >> 1 for v in range(256))))
width = int(data.split()[1])
for x in range(31, width, 32):
    body[3 * x::3 * width] = bytes([255]) * len(body[3 * x::3 * width])
    body[3 * x + 1::3 * width] = bytes(len(body[3 * x + 1::3 * width]))
    body[3 * x + 2::3 * width] = bytes([255]) * len(body[3 * x + 2::3 * width])
sys.stdout.buffer.write(data[:head_end] + body)
' | ppmtopcx -8bit >"$3" 2>/dev/null
}
strip_pcx "$big" 6 "$work/strip8.pcx"
peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ { printf "%.1f MiB", $6 / 1024 }'
}
echo
echo "== peak memory, 8192 x 8192 8-bit PCX ($(stat -c %s "$work/big8.pcx") bytes; goal under 32 MiB)"
echo "decode to PPM: $(peak "$cli" decode "$work/big8.pcx" --output "$work/big.ppm")"
echo "decode to PNG: $(peak "$cli" decode "$work/big8.pcx" --output "$work/big.png")"
echo "scan:          $(peak "$cli" scan "$work/big8.pcx" --symbols A --split-color pixel:0,0)"
echo "scan, strip:   $(peak "$cli" scan "$work/strip8.pcx" --symbols A --split-color '#FF00FF')"
echo "generate:      $(peak "$cli" generate --image "$work/big8.pcx" --symbols A \
    --split-color pixel:0,0 --output "$work/big.fnt" --yes)"
echo "inspect:       $(peak "$cli" inspect "$work/big.fnt") (the font generate made)"

# generate of a 256-megapixel 8-bit PCX (16384 x 16384: the strip above, and grey noise, whose
# escaped bytes make it a quarter larger) against io_only reading the same file and writing as
# many bytes to a temporary it flushes and renames, as generate does. Goal: within 1.4 x.
gen=16384
strip_pcx "$gen" 7 "$work/gen-strip.pcx"
pgmnoise -randomseed=8 "$gen" "$gen" 2>/dev/null | pgmtoppm white 2>/dev/null |
    ppmtopcx -8bit >"$work/gen-noise.pcx" 2>/dev/null
echo
echo "picture      bytes       tessivane-cli generate   io_only   (goal <= 1.4 x)"
for kind in strip noise; do
    pcx="$work/gen-$kind.pcx"
    hyperfine -N --warmup 2 --min-runs 10 --style basic --export-json "$work/gen-$kind.json" \
        --prepare "rm -f $work/gen.fnt $work/gen-io.fnt" \
        -n tessivane-cli "$cli generate --image $pcx --symbols A --split-color 255,0,255 --output $work/gen.fnt --yes" \
        -n io_only "$io_only $pcx $work/gen-io.fnt $(stat -c %s "$pcx")" >/dev/null
    python3 - "$work/gen-$kind.json" "$kind" "$(stat -c %s "$pcx")" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ours, floor = runs["tessivane-cli"], runs["io_only"]
print(f"{sys.argv[2]:8} {int(sys.argv[3]):11} {ours * 1000:12.1f} ms {floor * 1000:16.1f} ms"
      f"   {ours / floor:5.2f} x")
PY
done
exit "$status"
