#!/usr/bin/env bash
# Times PNG decoding and encoding with this program's codec (codec_convert)
# side by side with libvips, ImageMagick and Pillow, on a 4000 x 3000 RGB
# photo and a 4000 x 3000 8-bit screenshot-like picture: wall time with
# hyperfine, peak memory with /usr/bin/time -v, and the size of every
# encoder's output. Every peer runs on one thread.
#
#   bench/png_vs_peers.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR must hold a Release build made with -DQUILL_BENCH=ON (default
# build/bench; the script configures and builds it when missing). RUNS is the
# number of timed runs per command (default 10).
#
# The inputs are made by the peers: ImageMagick renders the photo (a blurred
# plasma), Pillow draws the screenshot (windows, bars and text in a few
# colours) and saves it as a palette PNG; netpbm's pnmtopng writes the photo
# PNG. What each command does:
#   decode     read the PNG, write the pixels as PPM (RGB)
#   encode     read the PPM, write a PNG at compression level 6 with adaptive
#              filtering (ImageMagick: -quality 65; vips: --filter all)
#   re-encode  read the palette PNG, write it again at level 6: quill,
#              ImageMagick (PNG8) and Pillow keep the palette; vips has no
#              lossless palette writer and writes RGB
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/peer_timing.sh"
build=$(realpath -m "${1:-$root/build/bench}")
bench_runs=${2:-10}
if [ ! -x "$build/bench/codec_convert" ]; then
    build_bench_targets "$build" codec_convert
fi
ours=$build/bench/codec_convert
magick=$(command -v convert-im6.q16 || command -v convert)
python=/usr/bin/python3
export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1
work=$(memory_work_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making the inputs (ImageMagick, Pillow, pnmtopng)..."
"$magick" -seed 7 -size 4000x3000 plasma:fractal -blur 0x1 -depth 8 rgb.ppm
pnmtopng rgb.ppm > photo.png 2>/dev/null
"$python" - <<'EOF'
from PIL import Image, ImageDraw
import random
random.seed(7)
im = Image.new('RGB', (4000, 3000), (236, 236, 236))
d = ImageDraw.Draw(im)
colours = [(255, 255, 255), (40, 44, 52), (0, 120, 215), (220, 220, 220), (30, 30, 30), (200, 60, 60), (90, 160, 90)]
for w in range(40):
    x, y = random.randrange(0, 3400), random.randrange(0, 2500)
    ww, hh = random.randrange(300, 1200), random.randrange(200, 900)
    d.rectangle((x, y, x + ww, y + hh), fill=colours[0], outline=colours[3])
    d.rectangle((x, y, x + ww, y + 28), fill=colours[w % 3 + 1])
    for line in range(0, hh - 40, 16):
        text = ''.join(random.choice('abcdefghij klmnopqrstuvwxyz0123') for _ in range(ww // 7))
        d.text((x + 8, y + 36 + line), text, fill=colours[4 + line % 3])
im.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save('shot.png', compress_level=6)
EOF
"$ours" shot.png shot.ppm

# Pillow commands: decode to PPM (which takes RGB only), and save with options.
pillow_decode() { echo "$python -c \"from PIL import Image; Image.open('$1').convert('RGB').save('$2')\""; }
pillow() { echo "$python -c \"from PIL import Image; Image.open('$1').save('$2', $3)\""; }

bench "PNG decode, 4000 x 3000 RGB photo" \
    "quill=$ours photo.png out.ppm" \
    "vips=vips copy photo.png out.ppm" \
    "imagemagick=$magick photo.png out.ppm" \
    "pillow=$(pillow_decode photo.png out.ppm)"
bench "PNG encode, 4000 x 3000 RGB photo, level 6" \
    "quill=$ours rgb.ppm quill.png" \
    "vips=vips pngsave rgb.ppm vips.png --compression 6 --filter all" \
    "imagemagick=$magick rgb.ppm -quality 65 magick.png" \
    "pillow=$(pillow rgb.ppm pillow.png compress_level=6)"
echo "   output bytes: $(stat -c '%n %s' quill.png vips.png magick.png pillow.png | tr '\n' ' ')"
bench "PNG decode, 4000 x 3000 8-bit screenshot" \
    "quill=$ours shot.png out.ppm" \
    "vips=vips copy shot.png out.ppm" \
    "imagemagick=$magick shot.png out.ppm" \
    "pillow=$(pillow_decode shot.png out.ppm)"
bench "PNG re-encode, 4000 x 3000 8-bit screenshot, level 6" \
    "quill=$ours shot.png quill8.png" \
    "vips=vips copy shot.png vips8.png[compression=6]" \
    "imagemagick=$magick shot.png -quality 65 PNG8:magick8.png" \
    "pillow=$(pillow shot.png pillow8.png compress_level=6)"
echo "   output bytes: $(stat -c '%n %s' shot.png quill8.png vips8.png magick8.png pillow8.png | tr '\n' ' ')"
for f in quill8.png magick8.png pillow8.png; do
    "$ours" "$f" check.ppm && cmp -s check.ppm shot.ppm || echo "NOTE: $f does not hold the screenshot's pixels"
done
