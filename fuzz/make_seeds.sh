#!/usr/bin/env bash
# Remakes fuzz/seeds/: our own writers' files (fuzz_seeds) and BMP, ICO and JPEG pictures of every
# kind our readers take, made with netpbm and ImageMagick from Debian.
#   fuzz/make_seeds.sh [BUILD_DIR]      BUILD_DIR holds fuzz/fuzz_seeds (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seeds=fuzz/seeds
"$build/fuzz/fuzz_seeds" "$seeds"
mkdir -p "$seeds/face"
fuzz/make_face_seeds.py "$seeds/face"
cp /usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz "$seeds/face/misc-6x13.pcf.gz"
mkdir -p "$seeds/bmp" "$seeds/ico" "$seeds/jpeg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 13x7 gradient:red-blue -fill lime -draw 'point 3,3' "$work/rgb.ppm"
convert -size 12x6 pattern:checkerboard -colors 2 "$work/two.ppm"
convert -size 11x5 gradient:yellow-navy -colors 16 "$work/sixteen.ppm"

# BMP: every depth, RLE, the OS/2 core header, and bit fields.
ppmtobmp -bpp 1 "$work/two.ppm" >"$seeds/bmp/bits1.bmp" 2>/dev/null
ppmtobmp -bpp 4 "$work/sixteen.ppm" >"$seeds/bmp/bits4.bmp" 2>/dev/null
ppmtobmp -bpp 8 "$work/rgb.ppm" >"$seeds/bmp/bits8.bmp" 2>/dev/null
ppmtobmp -bpp 24 "$work/rgb.ppm" >"$seeds/bmp/bits24.bmp" 2>/dev/null
ppmtobmp -os2 -bpp 8 "$work/rgb.ppm" >"$seeds/bmp/os2_bits8.bmp" 2>/dev/null
ppmtobmp -os2 -bpp 24 "$work/rgb.ppm" >"$seeds/bmp/os2_bits24.bmp" 2>/dev/null
convert "$work/rgb.ppm" -type palette -compress RLE BMP3:"$seeds/bmp/rle8.bmp"
convert "$work/sixteen.ppm" -colors 16 -type palette -compress RLE BMP3:"$seeds/bmp/rle4.bmp" ||
    true
convert "$work/rgb.ppm" -define bmp:subtype=RGB565 "$seeds/bmp/bits16_565.bmp"
convert "$work/rgb.ppm" -define bmp:subtype=ARGB1555 "$seeds/bmp/bits16_1555.bmp"
convert "$work/rgb.ppm" -alpha set -channel A -evaluate set 50% +channel BMP:"$seeds/bmp/bits32_alpha.bmp"
convert "$work/rgb.ppm" -define bmp:subtype=RGB555 BMP3:"$seeds/bmp/bits16_555_v3.bmp" || true

# ICO: bitmap entries of several depths, one with alpha, and a PNG entry.
convert "$work/rgb.ppm" -resize 16x16! "$work/i16.png"
convert "$work/rgb.ppm" -resize 32x32! -alpha set -channel A -fx 'i>j?1:0' +channel "$work/i32.png"
convert "$work/i16.png" "$work/i32.png" "$seeds/ico/two_sizes.ico"
convert "$work/two.ppm" -resize 16x16! -colors 2 -type palette "$seeds/ico/palette.ico"
convert "$work/rgb.ppm" -resize 256x256! -define icon:auto-resize=256 "$seeds/ico/png_entry.ico"

# JPEG: baseline, progressive, greyscale, CMYK, the usual subsamplings, restart markers.
convert "$work/rgb.ppm" -resize 24x16! -quality 80 "$seeds/jpeg/baseline.jpg"
convert "$work/rgb.ppm" -resize 24x16! -interlace JPEG "$seeds/jpeg/progressive.jpg"
convert "$work/rgb.ppm" -colorspace Gray "$seeds/jpeg/grey.jpg"
convert "$work/rgb.ppm" -colorspace CMYK "$seeds/jpeg/cmyk.jpg"
convert "$work/rgb.ppm" -resize 17x9! -sampling-factor 4:4:4 "$seeds/jpeg/s444.jpg"
convert "$work/rgb.ppm" -resize 17x9! -sampling-factor 4:2:2 "$seeds/jpeg/s422.jpg"
convert "$work/rgb.ppm" -resize 33x17! -define jpeg:restart-interval=1 "$seeds/jpeg/restart.jpg"
