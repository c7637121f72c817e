#!/usr/bin/env bash
# Times GIF decoding and encoding with this program's codec (codec_convert)
# side by side with giflib's tools, gifsicle and ImageMagick, on a 100-frame
# 480 x 270 animation and a 4000 x 3000 picture: wall time with hyperfine,
# peak memory with /usr/bin/time -v.
#
#   bench/gif_vs_peers.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR must hold a Release build made with -DQUILL_BENCH=ON (default
# build/bench; the script configures and builds it when missing). RUNS is the
# number of timed runs per command (default 10).
#
# The inputs are made by the peers, not by us: ImageMagick renders and
# quantizes the picture, gifsicle cuts the animation's frames out of it.
# What each command does:
#   decode   quill: read every frame into memory
#            giflib: gif2rgb (read every frame, draw them on the screen, RGB out to /dev/null)
#            gifsicle: crop every frame to one pixel (read every frame, write tiny ones)
#            ImageMagick: read every frame into memory (null: output)
#   re-encode  read every frame and write them all again (giflib: giffix)
#   encode   from a 24-bit PPM: build a palette, map the pixels, write the GIF
#            (quill: adaptive palette with error diffusion; giflib: gif2rgb -s,
#            median cut without dithering; ImageMagick: its default quantizer
#            with dithering; gifsicle reads only GIF)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/peer_timing.sh"
build=$(realpath -m "${1:-$root/build/bench}")
bench_runs=${2:-10}
bench_warmup=1
if [ ! -x "$build/bench/codec_convert" ]; then
    build_bench_targets "$build" codec_convert
fi
ours=$build/bench/codec_convert
magick=$(command -v convert-im6.q16 || command -v convert)
work=$(memory_work_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making the inputs (ImageMagick and gifsicle)..."
"$magick" -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 rgb.ppm
tail -c $((4000 * 3000 * 3)) rgb.ppm > rgb.raw
"$magick" rgb.ppm image.gif
crops=()
for i in $(seq 0 99); do
    crops+=(--crop "$((i * 35)),$((i * 27))+480x270" image.gif)
done
gifsicle --no-warnings --delay 4 --loopcount=forever "${crops[@]}" --logical-screen 480x270 -o anim.gif

for input in anim image; do
    bench "$input: decode" \
        "quill=$ours $input.gif null" \
        "giflib=gif2rgb -1 -o /dev/null $input.gif" \
        "gifsicle=gifsicle --no-warnings --crop 0,0+1x1 $input.gif -o /dev/null" \
        "imagemagick=$magick $input.gif null:"
    bench "$input: re-encode" \
        "quill=$ours $input.gif out.gif" \
        "giflib=sh -c 'giffix $input.gif > out.gif'" \
        "gifsicle=gifsicle --no-warnings --no-interlace -O0 $input.gif -o out.gif" \
        "imagemagick=$magick $input.gif out.gif"
done
bench "image: encode from 24-bit" \
    "quill=$ours rgb.ppm out.gif" \
    "giflib=sh -c 'gif2rgb -1 -s 4000 3000 rgb.raw > out.gif'" \
    "imagemagick=$magick rgb.ppm out.gif"
