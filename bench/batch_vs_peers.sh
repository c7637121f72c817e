#!/usr/bin/env bash
# Batch conversion of 200 mixed files (BMP, GIF, TIFF, PCX and JPEG pictures
# and a few GIF animations) into a folder, timed side by side with
# imagemagick's mogrify and with GNU parallel running imagemagick's convert
# per file, on the same inputs:
#   gif    256 adaptive colours with Floyd-Steinberg diffusion
#   jpeg   quality 75
# at one job (quill -j 1 against mogrify) and two (quill -j 2 against
# parallel -j 2). Every tool is held to one thread per job
# (MAGICK_THREAD_LIMIT=1); a mogrify row with its own threads is shown too.
# Wall time by hyperfine, and the peak resident set of the largest process
# of each run. Inputs and outputs live in memory (/dev/shm) where possible.
#
#   bench/batch_vs_peers.sh [RUNS]      (default 3 timed runs each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/peer_timing.sh"
runs=${1:-3}
build=${QUILL_BENCH_BUILD_DIR:-$root/build/bench}
im=/usr/bin/convert # the tools themselves, not wrappers that may come first on PATH
mogrify=/usr/bin/mogrify

build_bench_targets "$build" quill
quill="$build/cli/quill"

work=$(memory_work_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir in bases

# Twenty photo-like pictures of four sizes, then 200 files made from them.
sizes=(640x480 1024x768 1600x1200 800x600)
for i in $(seq 0 19); do
    "$im" -size "${sizes[i % 4]}" -seed "$((i + 1))" plasma:fractal -blur 0x1 -depth 8 "bases/b$i.ppm"
done
n=0
make_file() { # kind -> one input file named after its number
    local base="bases/b$((n % 20)).ppm" name
    name=$(printf 'in/f%03d' "$n")
    case $1 in
    bmp24) "$im" "$base" "BMP3:$name.bmp" ;;
    bmp8) "$im" "$base" -colors 256 -type Palette "BMP3:$name.bmp" ;;
    gif) "$im" "$base" -colors 256 "$name.gif" ;;
    tif) "$im" "$base" -compress lzw "$name.tif" ;;
    pcx) "$im" "$base" "$name.pcx" ;;
    jpg) "$im" "$base" -quality 90 "$name.jpg" ;;
    anim) # 20 frames of 320 x 240, each a window moved over the picture
        local frames=()
        for f in $(seq 0 19); do frames+=("(" "$base" -crop "320x240+$((f * 8))+$((f * 6))" +repage ")"); done
        "$im" -delay 8 "${frames[@]}" -colors 256 -loop 0 "$name.gif" ;;
    esac
    n=$((n + 1))
}
for kind in bmp24:40 bmp8:20 gif:40 tif:30 pcx:30 jpg:30 anim:10; do
    for _ in $(seq 1 "${kind#*:}"); do make_file "${kind%%:*}"; done
done
rm -rf bases
"$quill" info in/* >/dev/null || { echo "quill cannot read every input" >&2; exit 1; }
echo "inputs: $(ls in | wc -l) files, $(du -sh in | cut -f1)"

export MAGICK_THREAD_LIMIT=1 PARALLEL=--will-cite
run_case() { # name, quill's flags, imagemagick's options, output extension
    local name=$1 quill_flags=$2 im_options=$3 ext=$4
    local prepare='rm -rf out && mkdir out'
    local commands=(
        "quill -j 1=$quill convert in/* --to $ext --dest out $quill_flags -j 1"
        "mogrify=$mogrify -path out -format $ext $im_options in/*"
        "mogrify (own threads)=env -u MAGICK_THREAD_LIMIT $mogrify -path out -format $ext $im_options in/*"
        "quill -j 2=$quill convert in/* --to $ext --dest out $quill_flags -j 2"
        "parallel -j 2 + convert=parallel -j 2 $im {} $im_options out/{/.}.$ext ::: in/*"
    )
    echo
    echo "== $name"
    local args=()
    for pair in "${commands[@]}"; do args+=(-n "${pair%%=*}" "${pair#*=}"); done
    hyperfine -w 1 -r "$runs" --prepare "$prepare" --export-markdown "$name.md" "${args[@]}" 2>/dev/null |
        grep -E '^(Benchmark|  Time)' || true
    for pair in "${commands[@]}"; do
        sh -c "$prepare"
        echo "   peak memory ${pair%%=*}: $(peak sh -c "${pair#*=}") MB, $(ls out | wc -l) files written"
    done
}
run_case gif "" "-colors 256 -dither FloydSteinberg" gif
run_case jpeg "--quality 75" "-quality 75" jpg
echo
echo "machine: $(nproc) cores, $(uname -r)"
