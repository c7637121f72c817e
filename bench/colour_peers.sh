#!/usr/bin/env bash
# Colour conversions of a 4000 x 3000 photo-like 24-bit image, timed side by
# side with independent tools on the same input, with peak memory:
#   adaptive    256 adaptive colours, Floyd-Steinberg diffusion
#   web         the 6x6x6 web palette, ordered (pattern) dither
#   bitmap      1 bit, Floyd-Steinberg diffusion
# and the mean squared error of every 256-colour result against the source.
#
#   bench/colour_peers.sh [RUNS]      (default 3 runs each; the best is kept)
#
# SLOW_PEERS=1 adds netpbm's pnmcolormap + pnmremap (minutes per run).
# Times are wall clock and CPU (user + system); on a busy machine compare CPU.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
build=${QUILL_BENCH_BUILD_DIR:-$root/build/bench}
python=/usr/bin/python3
im=/usr/bin/convert # the tool itself, not a wrapper that may come first on PATH

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILL_BENCH=ON -DQUILL_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target colour_convert >/dev/null
ours="$build/bench/colour_convert"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$ours" --make-photo photo.ppm 4000 3000
"$im" photo.ppm photo.png # pngquant reads PNG only
ppmtopgm photo.ppm >photo.pgm 2>/dev/null || true

results=$work/results.txt
: >"$results"

# measure CASE TOOL OUTPUT COMMAND...: best of $runs by CPU time.
measure() {
    local case=$1 tool=$2 output=$3
    shift 3
    local best=""
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %U %S %M" -o time.txt "$@" >/dev/null 2>&1 || {
            echo "  $tool failed on $case" >&2
            return 0
        }
        read -r wall user sys rss <time.txt
        local cpu
        cpu=$(echo "$user + $sys" | bc)
        if [ -z "$best" ] || [ "$(echo "$cpu < ${best%% *}" | bc)" = 1 ]; then
            best="$cpu $wall $rss"
        fi
    done
    echo "$case $tool $best $output" >>"$results"
}

for case in adaptive web bitmap; do
    mode=$case
    [ "$case" = web ] && mode=web-pattern
    [ "$case" = bitmap ] && mode=bitmap-diffusion
    measure "$case" quill "ours-$case.pcx" "$ours" photo.ppm "ours-$case.pcx" "$mode"
done

measure adaptive imagemagick im-adaptive.pcx "$im" photo.ppm -dither FloydSteinberg -colors 256 im-adaptive.pcx
measure adaptive graphicsmagick gm-adaptive.pcx gm convert photo.ppm -dither -colors 256 gm-adaptive.pcx
measure adaptive pngquant pq-adaptive.png pngquant --force --floyd=1 256 -o pq-adaptive.png photo.png
if [ "${SLOW_PEERS:-0}" = 1 ]; then
    measure adaptive netpbm nb-adaptive.ppm bash -c \
        'pnmcolormap 256 photo.ppm >map.ppm 2>/dev/null && pnmremap -fs -mapfile=map.ppm photo.ppm >nb-adaptive.ppm 2>/dev/null'
fi

measure web imagemagick im-web.pcx "$im" photo.ppm -ordered-dither o4x4,6 -type Palette im-web.pcx
measure web netpbm nb-web.ppm bash -c 'ppmdither -red 6 -green 6 -blue 6 -dim 2 photo.ppm >nb-web.ppm'

measure bitmap imagemagick im-bitmap.pcx "$im" photo.ppm -dither FloydSteinberg -monochrome im-bitmap.pcx
measure bitmap graphicsmagick gm-bitmap.pcx gm convert photo.ppm -dither -monochrome gm-bitmap.pcx
measure bitmap netpbm nb-bitmap.pbm bash -c 'pamditherbw -fs photo.pgm >nb-bitmap.pbm'

"$python" - "$results" <<'PY'
import sys
import numpy as np
from PIL import Image

rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
source = np.asarray(Image.open("photo.ppm").convert("RGB"), dtype=np.float64)

def mse(path):
    have = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    return float(np.mean((have - source) ** 2))

ours = {r[0]: r for r in rows if r[1] == "quill"}
print(f"{'case':9} {'tool':15} {'cpu s':>7} {'wall s':>7} {'peak MB':>8} {'cpu x':>7} {'mem x':>7} {'colours':>8} {'MSE':>8}")
for case, tool, cpu, wall, rss, output in rows:
    base = ours.get(case)
    cpu_ratio = float(cpu) / float(base[2]) if base else float("nan")
    mem_ratio = float(rss) / float(base[4]) if base else float("nan")
    colours = error = ""
    if case == "adaptive":
        image = np.asarray(Image.open(output).convert("RGB")).reshape(-1, 3)
        colours = str(len(np.unique(image, axis=0)))
        error = f"{mse(output):.2f}"
    print(f"{case:9} {tool:15} {float(cpu):7.2f} {float(wall):7.2f} {int(rss) / 1024:8.1f} "
          f"{cpu_ratio:7.2f} {mem_ratio:7.2f} {colours:>8} {error:>8}")
print("cpu x, mem x: the peer's CPU time and peak memory divided by ours (above 1: ours is faster / smaller)")
PY
