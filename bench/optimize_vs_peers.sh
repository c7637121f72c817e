#!/usr/bin/env bash
# Times animation optimization by `quill optimize` side by side with
# gifsicle -O2, gifsicle -O3 and ImageMagick's -layers optimize: wall time
# with hyperfine, peak memory, output bytes, and whether every frame still
# composes to the same picture (ImageMagick -coalesce of input and output).
#
#   bench/optimize_vs_peers.sh [BUILD_DIR] [RUNS] [GIF...]
#
# BUILD_DIR holds (or gets) a Release build with -DQUILL_BENCH=ON (default
# build/bench); RUNS timed runs per command (default 10). The inputs are a
# screen-recording-like animation (bench/make_screen_recording.py: 120 full
# 800 x 600 frames where little changes) and any GIFs given, for example the
# shared benchmark's anim.gif. ImageMagick takes tens of seconds on the
# screen recording, so it runs once per input, outside hyperfine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/peer_timing.sh"
build=$(realpath -m "${1:-$root/build/bench}")
bench_runs=${2:-10}
bench_warmup=1
shift $(($# > 2 ? 2 : $#))
extra=()
for f in "$@"; do extra+=("$(realpath "$f")"); done
if [ ! -x "$build/cli/quill" ]; then
    build_bench_targets "$build" quill
fi
quill=$build/cli/quill
magick=$(command -v convert-im6.q16 || command -v convert)
python=
for p in /usr/bin/python3 python3; do
    if "$p" -c 'import PIL' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "needs Python with Pillow (python3-pil)" >&2; exit 1; }
work=$(memory_work_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making the screen recording..."
"$python" "$root/bench/make_screen_recording.py" screen.gif
inputs=(screen.gif "${extra[@]}")

composed() { "$magick" "$1" -coalesce -depth 8 rgba:- | md5sum | cut -d' ' -f1; }

for input in "${inputs[@]}"; do
    name=$(basename "$input" .gif)
    bench "$name: optimize ($(stat -c %s "$input") bytes in)" \
        "quill=$quill optimize $input -o quill.gif --overwrite" \
        "quill-bounding=$quill optimize $input -o quill-bounding.gif --method bounding --overwrite" \
        "gifsicle-O2=gifsicle --no-warnings -O2 $input -o gifsicle-O2.gif" \
        "gifsicle-O3=gifsicle --no-warnings -O3 $input -o gifsicle-O3.gif"
    start=$(date +%s.%N)
    echo "   imagemagick (one run): peak $(peak "$magick" "$input" -layers optimize imagemagick.gif) MB," \
        "$(echo "$(date +%s.%N) - $start" | bc) s with the memory measurement"
    want=$(composed "$input")
    for out in quill quill-bounding gifsicle-O2 gifsicle-O3 imagemagick; do
        same=no
        [ "$(composed "$out.gif")" = "$want" ] && same=yes
        printf '   %-15s %9d bytes   same frames: %s\n' "$out" "$(stat -c %s "$out.gif")" "$same"
    done
done
