#!/usr/bin/env bash
# Colour conversions of a 4000 x 3000 photo-like 24-bit picture, timed side
# by side with independent tools on the same input, with peak memory:
#   adaptive    256 adaptive colours, Floyd-Steinberg diffusion
#   web         the 6x6x6 web palette, ordered (pattern) dither
#   bitmap      1 bit, Floyd-Steinberg diffusion
# and the mean squared error of every 256-colour result against the source.
# quill, imagemagick and graphicsmagick read and write BMP; pngquant reads and
# writes PNG, netpbm PPM. Every run is a whole process.
#
#   bench/colour_peers.sh [RUNS]      (default 3 runs each; the lowest CPU time is kept)
#
# SLOW_PEERS=1 adds netpbm's pnmcolormap + pnmremap (minutes per run).
# Times are wall clock and CPU (user + system); on a busy machine compare CPU.
# quill's saves flush the file to the disk before replacing the target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/peer_timing.sh"
runs=${1:-3}
build=${QUILL_BENCH_BUILD_DIR:-$root/build/bench}
python=/usr/bin/python3 # Debian's, with python3-pil and python3-numpy
im=/usr/bin/convert     # the tool itself, not a wrapper that may come first on PATH

build_bench_targets "$build" colour_bench codec_convert quill
quill="$build/cli/quill"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/colour_bench" --write-sample "$work"
cd "$work"
"$build/bench/codec_convert" photo.ppm photo.bmp
"$im" photo.ppm photo.png
ppmtopgm photo.ppm >photo.pgm

results=$work/results.txt
: >"$results"

# measure CASE TOOL OUTPUT COMMAND...: the run with the lowest CPU time of $runs.
measure() {
    local case=$1 tool=$2 output=$3
    shift 3
    local best=""
    for _ in $(seq "$runs"); do
        rm -f "$output"
        if ! /usr/bin/time -f "%e %U %S %M" -o time.txt "$@" >/dev/null 2>&1; then
            echo "$tool failed on $case" >&2
            return 0
        fi
        local wall user sys rss cpu
        read -r wall user sys rss <time.txt
        cpu=$(echo "$user + $sys" | bc)
        if [ -z "$best" ] || [ "$(echo "$cpu < ${best%% *}" | bc)" = 1 ]; then
            best="$cpu $wall $rss"
        fi
    done
    echo "$case $tool $best $output" >>"$results"
}

measure adaptive quill ours-adaptive.bmp "$quill" convert photo.bmp ours-adaptive.bmp --mode indexed
measure web quill ours-web.bmp "$quill" convert photo.bmp ours-web.bmp --mode indexed --palette web --dither pattern
measure bitmap quill ours-bitmap.bmp "$quill" convert photo.bmp ours-bitmap.bmp --mode bitmap

measure adaptive imagemagick im-adaptive.bmp "$im" photo.bmp -dither FloydSteinberg -colors 256 BMP3:im-adaptive.bmp
measure adaptive graphicsmagick gm-adaptive.bmp gm convert photo.bmp -dither -colors 256 BMP3:gm-adaptive.bmp
measure adaptive pngquant pq-adaptive.png pngquant --force --floyd=1 256 -o pq-adaptive.png photo.png
if [ "${SLOW_PEERS:-0}" = 1 ]; then
    measure adaptive netpbm nb-adaptive.ppm bash -c \
        'pnmcolormap 256 photo.ppm >map.ppm 2>/dev/null && pnmremap -fs -mapfile=map.ppm photo.ppm >nb-adaptive.ppm 2>/dev/null'
fi

measure web imagemagick im-web.bmp "$im" photo.bmp -ordered-dither o4x4,6 -type Palette BMP3:im-web.bmp
measure web netpbm nb-web.ppm bash -c 'ppmdither -red 6 -green 6 -blue 6 -dim 2 photo.ppm >nb-web.ppm'

measure bitmap imagemagick im-bitmap.bmp "$im" photo.bmp -dither FloydSteinberg -monochrome BMP3:im-bitmap.bmp
measure bitmap graphicsmagick gm-bitmap.bmp gm convert photo.bmp -dither -monochrome BMP3:gm-bitmap.bmp
# netpbm's ditherer takes gray input: the conversion to gray is not timed.
measure bitmap netpbm nb-bitmap.pbm bash -c 'pamditherbw -fs photo.pgm >nb-bitmap.pbm'

"$python" - "$results" <<'PY'
import sys
import numpy as np
from PIL import Image

rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
source = np.asarray(Image.open("photo.ppm").convert("RGB"), dtype=np.float64)
ours = {r[0]: r for r in rows if r[1] == "quill"}
print(f"{'case':9} {'tool':15} {'cpu s':>7} {'wall s':>7} {'peak MB':>8} {'cpu x':>7} {'mem x':>7} {'colours':>8} {'MSE':>8}")
for case, tool, cpu, wall, rss, output in rows:
    base = ours.get(case)
    cpu_ratio = float(cpu) / float(base[2]) if base else float("nan")
    mem_ratio = float(rss) / float(base[4]) if base else float("nan")
    colours = error = ""
    if case == "adaptive":
        have = np.asarray(Image.open(output).convert("RGB"))
        colours = str(len(np.unique(have.reshape(-1, 3), axis=0)))
        error = f"{float(np.mean((have.astype(np.float64) - source) ** 2)):.2f}"
    print(f"{case:9} {tool:15} {float(cpu):7.2f} {float(wall):7.2f} {int(rss) / 1024:8.1f} "
          f"{cpu_ratio:7.2f} {mem_ratio:7.2f} {colours:>8} {error:>8}")
print("cpu x, mem x: the peer's CPU time and peak memory divided by quill's (above 1: quill is faster / smaller)")
PY
