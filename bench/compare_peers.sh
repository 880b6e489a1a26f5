#!/usr/bin/env bash
# Times `tessivane-cli decode` against netpbm's pcxtoppm on 4096 x 4096 noise pictures (the worst
# case for run-length data), 24-bit and 8-bit, and checks that both give the same pixels.
# Goal: ours at least 3 times faster.
#   bench/compare_peers.sh [BUILD_DIR]     (default build; netpbm and hyperfine come from
#                                           scripts/install-deps --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps --bench
source bench/bench_setup.sh
side=4096

# The pictures come from netpbm too, so neither side decodes a file its own writer made.
pgmnoise -randomseed=1 "$side" "$side" >"$work/red.pgm" 2>/dev/null
pgmnoise -randomseed=2 "$side" "$side" >"$work/green.pgm" 2>/dev/null
pgmnoise -randomseed=3 "$side" "$side" >"$work/blue.pgm" 2>/dev/null
rgb3toppm "$work/red.pgm" "$work/green.pgm" "$work/blue.pgm" | ppmtopcx -24bit >"$work/noise24.pcx" 2>/dev/null
pgmtoppm white "$work/red.pgm" 2>/dev/null | ppmtopcx -8bit >"$work/noise8.pcx" 2>/dev/null

# The PPM headers may differ in spacing; the pixel bodies must not.
body() { tail -c "$((side * side * 3))" "$1"; }

status=0
for kind in noise24 noise8; do
    pcx="$work/$kind.pcx"
    echo "== $kind.pcx: $(stat -c %s "$pcx") bytes"
    "$cli" decode "$pcx" --output "$work/ours.ppm"
    pcxtoppm "$pcx" >"$work/theirs.ppm" 2>/dev/null
    if cmp -s <(body "$work/ours.ppm") <(body "$work/theirs.ppm"); then
        echo "same pixels"
    else
        echo "DIFFERENT pixels" >&2
        status=1
    fi
    hyperfine --warmup 2 --min-runs 10 --style basic --export-json "$work/$kind.json" \
        -n tessivane-cli "$cli decode $pcx --output $work/ours.ppm" \
        -n pcxtoppm "pcxtoppm $pcx > $work/theirs.ppm"
    python3 - "$work/$kind.json" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ours, theirs = runs["tessivane-cli"], runs["pcxtoppm"]
print(f"tessivane-cli {ours * 1000:.1f} ms, pcxtoppm {theirs * 1000:.1f} ms: "
      f"{theirs / ours:.1f} x faster (goal 3 x)")
PY
done
exit "$status"
