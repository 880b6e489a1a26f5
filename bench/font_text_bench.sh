#!/usr/bin/env bash
# Time and peak memory of every command that reads a font, on fonts whose text block is made to
# cost: 100 MB of lines holding only "0" (52 million map lines), 10 million lines "0 1 7", 2 MB of
# position-less lines after blank ones, and a [Def] value of 100 MB. Goal: each command under
# 256 MiB and a few seconds, and its report a few hundred kilobytes at most.
#   bench/font_text_bench.sh [BUILD_DIR]        (default build; needs GNU time as /usr/bin/time)
set -eu  # no pipefail: the generators below end by a closed pipe
cd "$(dirname "$0")/.."
source bench/bench_setup.sh

# A font around a 4 x 1 picture: the header, the PCX block, then the text from standard input.
make_font() {
    local text="$work/text" out=$1
    cat >"$text"
    local pcx=$((128 + 4 + 769))
    local size
    size=$(stat -c %s "$text")
    {
        printf 'ElecbyteFnt\x00\x00\x01\x00\x00'
        le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"
                 printf "\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
        le32 64; le32 $pcx; le32 $((64 + pcx)); le32 "$size"
        printf '\x00%.0s' {1..32}
        printf '\x0A\x05\x01\x08\x00\x00\x00\x00\x03\x00\x00\x00'
        printf '\x00%.0s' {1..53}
        printf '\x01\x04\x00'
        printf '\x00%.0s' {1..60}
        printf '\x01\x02\x03\x04\x0C'
        head -c 768 /dev/zero
        cat "$text"
    } >"$out"
    rm "$text"
}

{ printf '[Def]\nSize = 1,1\n[Map]\n'; yes 0 | head -c 100000000; } | make_font "$work/zeros.fnt"
{ printf '[Def]\nSize = 1,1\n[Map]\n'; yes '0 1 7' | head -n 10000000; } | make_font "$work/triples.fnt"
{ printf '[Def]\nSize = 1,1\n[Map]\n'; yes $'\nA' | head -c 2000000; } | make_font "$work/positionless.fnt"
{ printf '[Def]\nSize = 1,1\nName = '; head -c 100000000 /dev/zero | tr '\0' x; printf '\n[Map]\nA 0 1\n'; } |
    make_font "$work/longvalue.fnt"

printf '%-14s %-13s %7s %9s %13s %s\n' font command seconds "peak MiB" "output bytes" "exit, last message"
for font in zeros triples positionless longvalue; do
    for command in inspect inspect-json render extract; do
        case $command in
            inspect) args=(inspect "$work/$font.fnt") ;;
            inspect-json) args=(inspect "$work/$font.fnt" --json) ;;
            render) args=(render "$work/$font.fnt" --text A0 --output "$work/out.png") ;;
            extract) args=(extract "$work/$font.fnt" --image "$work/strip.pcx") ;;
        esac
        status=0
        /usr/bin/time -f '%e %M' -o "$work/time" "$cli" "${args[@]}" >"$work/out" 2>"$work/err" ||
            status=$?
        read -r seconds kib < <(tail -n 1 "$work/time")
        printf '%-14s %-13s %7s %9s %13s %s\n' "$font" "$command" "$seconds" $((kib / 1024)) \
            "$(($(stat -c %s "$work/out") + $(stat -c %s "$work/err")))" \
            "$status $(tail -c 200 "$work/err" | tail -n 1 | cut -c 1-60)"
    done
done
