#!/usr/bin/env bash
# Times PCX and PICT reading and writing of a 4000 x 3000 picture with this
# program's codecs (codec_convert) side by side with netpbm and ImageMagick:
# wall time with hyperfine, peak memory with /usr/bin/time -v.
#
#   bench/pcx_pict_vs_peers.sh [BUILD_DIR]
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
convert rgb.ppm +dither -colors 256 -depth 8 -type TrueColor indexed.ppm
"$ours" rgb.ppm rgb.pcx
ppmtopcx -8bit indexed.ppm > indexed.pcx 2>/dev/null
"$ours" rgb.ppm rgb.pct
ppmtopict indexed.ppm > indexed.pct 2>/dev/null

bench "PCX read, 24-bit" \
    "quill=$ours rgb.pcx out.ppm" \
    "netpbm=sh -c 'pcxtoppm rgb.pcx > out.ppm'" \
    "imagemagick=convert rgb.pcx out.ppm"
bench "PCX read, 8-bit" \
    "quill=$ours indexed.pcx out.ppm" \
    "netpbm=sh -c 'pcxtoppm indexed.pcx > out.ppm'" \
    "imagemagick=convert indexed.pcx out.ppm"
bench "PCX write, 24-bit" \
    "quill=$ours rgb.ppm out.pcx" \
    "netpbm=sh -c 'ppmtopcx -24bit rgb.ppm > out.pcx 2>/dev/null'" \
    "imagemagick=convert rgb.ppm out.pcx"
bench "PICT read, 24-bit" \
    "quill=$ours rgb.pct out.ppm" \
    "imagemagick=convert rgb.pct out.ppm"
bench "PICT read, 8-bit (netpbm's file)" \
    "quill=$ours indexed.pct out.ppm" \
    "imagemagick=convert indexed.pct out.ppm"
bench "PICT write, 24-bit" \
    "quill=$ours rgb.ppm out.pct" \
    "imagemagick=convert rgb.ppm out.pct"
