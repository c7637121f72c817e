#!/usr/bin/env bash
# Times JPEG and TIFF reading and writing of a 4000 x 3000 picture with this
# program's codecs (codec_convert) side by side with the JPEG library's own
# tools (djpeg, cjpeg: the same library, so the difference is our wrapper),
# netpbm and ImageMagick: wall time with hyperfine, peak memory with
# /usr/bin/time -v.
#
#   bench/jpeg_tiff_vs_peers.sh [BUILD_DIR]
#
# BUILD_DIR must hold a Release build made with -DQUILL_BENCH=ON
# (default build/bench; the script configures and builds it when missing).
# Every tool converts between the format and PPM, so all sides do the same
# work: decode + PPM out, or PPM in + encode.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
if [ ! -x "$build/bench/codec_convert" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILL_BENCH=ON -DQUILL_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 --target codec_convert >/dev/null
fi
ours=$build/bench/codec_convert
# Files live in memory where possible, so that disk speed does not dominate.
work=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making the test pictures (4000 x 3000)..."
convert -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 rgb.ppm
cjpeg -quality 75 rgb.ppm > rgb.jpg
cjpeg -quality 75 -progressive rgb.ppm > progressive.jpg
"$ours" rgb.ppm rgb.tif
tiffcp -c lzw rgb.tif lzw.tif
tiffcp -c packbits rgb.tif packbits.tif

# Our encoder must produce the library's own bytes for the same settings.
"$ours" rgb.ppm ours.jpg
cmp -s ours.jpg rgb.jpg && echo "quill's JPEG is byte-identical to cjpeg's" || echo "NOTE: quill's JPEG differs from cjpeg's"

peak() { # command... -> peak resident set in MB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ {printf "%.0f", $6 / 1024}'
}

bench() { # name, then commands as "label=command"
    local name=$1; shift
    echo
    echo "== $name"
    local args=() label cmd
    for pair in "$@"; do
        label=${pair%%=*}; cmd=${pair#*=}
        args+=(-n "$label" "$cmd")
    done
    hyperfine -w 2 -r 10 -N --export-markdown "$name.md" "${args[@]}" | grep -E '^(Benchmark|  Time)' || true
    for pair in "$@"; do
        label=${pair%%=*}; cmd=${pair#*=}
        # shellcheck disable=SC2086
        echo "   peak memory $label: $(peak sh -c "$cmd") MB"
    done
}

bench "JPEG decode, baseline" \
    "quill=$ours rgb.jpg out.ppm" \
    "djpeg=sh -c 'djpeg -pnm rgb.jpg > out.ppm'"
bench "JPEG decode, progressive" \
    "quill=$ours progressive.jpg out.ppm" \
    "djpeg=sh -c 'djpeg -pnm progressive.jpg > out.ppm'"
bench "JPEG encode, quality 75" \
    "quill=$ours rgb.ppm out.jpg" \
    "cjpeg=sh -c 'cjpeg -quality 75 rgb.ppm > out.jpg'"
bench "TIFF read, uncompressed 24-bit" \
    "quill=$ours rgb.tif out.ppm" \
    "netpbm=sh -c 'tifftopnm rgb.tif > out.ppm 2>/dev/null'" \
    "imagemagick=convert rgb.tif out.ppm"
bench "TIFF read, LZW 24-bit" \
    "quill=$ours lzw.tif out.ppm" \
    "netpbm=sh -c 'tifftopnm lzw.tif > out.ppm 2>/dev/null'" \
    "imagemagick=convert lzw.tif out.ppm"
bench "TIFF read, PackBits 24-bit" \
    "quill=$ours packbits.tif out.ppm" \
    "netpbm=sh -c 'tifftopnm packbits.tif > out.ppm 2>/dev/null'" \
    "imagemagick=convert packbits.tif out.ppm"
bench "TIFF write, uncompressed 24-bit" \
    "quill=$ours rgb.ppm out.tif" \
    "netpbm=sh -c 'pamtotiff -none rgb.ppm > out.tif 2>/dev/null'" \
    "imagemagick=convert rgb.ppm -compress none out.tif"
