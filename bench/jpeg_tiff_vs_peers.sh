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
. "$root/bench/peer_timing.sh"
build=$(realpath -m "${1:-$root/build/bench}") # absolute: the script works in another folder
if [ ! -x "$build/bench/codec_convert" ]; then
    build_bench_targets "$build" codec_convert
fi
ours=$build/bench/codec_convert
work=$(memory_work_dir)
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
