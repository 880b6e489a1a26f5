#!/usr/bin/env bash
# Peak memory (maximum resident set) of convert and decode on four picture bombs: files of a few
# hundred bytes to half a megabyte that decode to hundreds of megabytes. Goal: convert holds the
# decoded picture once plus a bounded margin (about what decode needs), and refuses before
# decoding what it could not write. Measured (peak MiB, convert; 0.5b before, then now):
#   bomb.pcx 525 -> 269, bomb.bmp 1029 -> 4 (refused), bomb.jpg 655 -> 495, bomb.png 521 -> 395;
#   decode of the same: 7, 523, 491, 391.
#   bench/bomb_bench.sh [BUILD_DIR]    (needs /usr/bin/time; CLI=PATH measures another tessivane-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_setup.sh
cli=${CLI:-$cli}
bombs="$build/bench/picture_bombs"
[[ -x "$bombs" ]] || cmake --build "$build" --target picture_bombs >/dev/null
"$bombs" "$work"

printf '%-10s %9s  %-8s %9s  %s\n' picture bytes command "peak MiB" "exit, first line of stderr"
for bomb in bomb.pcx bomb.bmp bomb.jpg bomb.png; do
    for command in convert decode; do
        if [[ $command == convert ]]; then
            args=(convert "$work/$bomb" "$work/out.pcx")
        else
            args=(decode "$work/$bomb" --output "$work/out.ppm")
        fi
        set +e
        /usr/bin/time -f '%M' -o "$work/peak" "$cli" "${args[@]}" >/dev/null 2>"$work/err"
        status=$?
        set -e
        printf '%-10s %9s  %-8s %9s  %s %s\n' "$bomb" "$(stat -c %s "$work/$bomb")" "$command" \
            "$(( $(tail -1 "$work/peak") / 1024 ))" "$status" "$(head -1 "$work/err" | cut -c1-90)"
        rm -f "$work/out.pcx" "$work/out.ppm"
    done
done
