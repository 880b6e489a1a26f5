#!/usr/bin/env bash
# Times whole tessivane-cli commands on a 200-glyph strip (4000 x 32, 8-bit PCX, 20 columns per
# glyph with a magenta separator). Goal: generate under 20 ms.
#   bench/cli_bench.sh [BUILD_DIR]        (default build; hyperfine from scripts/install-deps --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_setup.sh

# The strip, written byte by byte: a 128-byte header, 32 rows of 4000 plain data bytes (all below
# 0xC0, so no run bytes are needed), then the 256-colour palette behind marker 12.
strip="$work/strip200.pcx"
{
    printf '\x0A\x05\x01\x08\x00\x00\x00\x00\x9F\x0F\x1F\x00\x48\x00\x48\x00'
    printf '\x00%.0s' {1..48}
    printf '\x00\x01\xA0\x0F\x01\x00'
    printf '\x00%.0s' {1..58}
    for y in $(seq 0 31); do
        row='\x02'                        # the separator column
        for x in $(seq 1 19); do          # a glyph: black with a white stroke in every other row
            if (( x % 5 == y % 5 )); then row+='\x01'; else row+='\x00'; fi
        done
        line=""
        for g in $(seq 1 200); do line+="$row"; done
        printf "$line"
    done
    printf '\x0C\x00\x00\x00\xFF\xFF\xFF\xFF\x00\xFF'
    printf '\x00%.0s' {1..759}
} >"$strip"
symbols=$(printf 'ABCDEFGHIJ%.0s' {1..20})
font="$work/strip200.fnt"
generate=("$cli" generate --image "$strip" --symbols "$symbols" --split-color '#FF00FF'
          --output "$font" --yes)

"${generate[@]}" >/dev/null
glyphs=$("$cli" scan "$strip" --symbols "$symbols" --split-color pixel:0,0 2>&1 >/dev/null)
echo "strip: $(stat -c %s "$strip") bytes, $glyphs"

if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 5 --runs 100 \
        -n generate "$(printf '%q ' "${generate[@]}")" \
        -n scan "$cli scan $strip --symbols $symbols --split-color pixel:0,0" \
        -n inspect "$cli inspect $font"
else
    echo "hyperfine not found (scripts/install-deps --bench installs it); timing with date:"
    runs=100
    start=$(date +%s%N)
    for _ in $(seq $runs); do "${generate[@]}" >/dev/null; done
    end=$(date +%s%N)
    echo "generate: $(( (end - start) / runs / 1000 )) us per run, mean of $runs"
fi
