#!/usr/bin/env bash
# The desktop program beside an independent viewer (eog), both measured the
# same way on a virtual X server (Xvfb, 2560 x 1600, depth 24):
#   - start-up to first paint: from exec until the picture's colour shows at
#     a point of its window (x11_paint_probe start), median of 5 starts
#   - memory: resident set (VmRSS) 2 s after that first paint, 4000 x 3000 picture
#   - repaint: the screen covered and uncovered, until the picture shows
#     again (x11_paint_probe expose), median of 15, in a 1920 x 1080 viewport
#     at 1/4, 1 and 4 x zoom (eog has no 1/4 step: its nearest, 1/3). A GTK
#     window redraws on an expose; a Qt window only copies the picture it
#     holds, so for our program the repaint itself (renderer, copy to the
#     window, flush to the display) is timed in process by view_repaint.
# The picture is one colour, so that a single probed point tells when it is
# on the screen; the point lies in the part of the picture drawn last.
#
# usage: bench/desktop_vs_viewers.sh [BUILD_DIR]    (a Release tree, default build/bench-desktop)
# Needs xvfb-run, xdotool, ImageMagick, dbus-run-session and eog.
set -euo pipefail

if [ "${1:-}" = "--inner" ]; then
    program=$2 probe=$3 work=$4 repaint_bench=$5
    colour=258EC9
    export XDG_RUNTIME_DIR=$work/run
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

    # Our program: not its first start (no welcome question), the main window
    # large enough that its one window, tiled, has a 1920 x 1080 view.
    ours_settings() {
        export XDG_CONFIG_HOME=$work/config-ours
        mkdir -p "$XDG_CONFIG_HOME/Fernhook Software"
        printf '[%%General]\nUsage=1\n[Main%%20Frame]\nPlacement="%s"\n' "$1" \
            >"$XDG_CONFIG_HOME/Fernhook Software/Quillonaire.conf"
    }

    # start-up and memory: "name x y command..."
    startup() {
        local name=$1 x=$2 y=$3
        shift 3
        local times=() rss=()
        for _ in 1 2 3 4 5; do
            "$probe" wait "$x" "$y" 000000
            read -r ms pid < <("$probe" start "$x" "$y" "$colour" "$@")
            sleep 2
            rss+=("$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")")
            times+=("$ms")
            kill "$pid"
            while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
        done
        printf '%-10s first paint %6.1f ms   memory %6d MB\n' "$name" \
            "$(printf '%s\n' "${times[@]}" | median)" "$(($(printf '%s\n' "${rss[@]}" | median) / 1024))"
    }

    # Repaint of a 1920 x 1080 view at three zooms; the keys that reach
    # each zoom are the caller's.
    repaint() {
        local name=$1 x=$2 y=$3 window=$4 quarter=$5 one=$6 four=$7
        local line="$name"
        for zoom in quarter one four; do
            xdotool windowfocus --sync "$window"
            # shellcheck disable=SC2086
            xdotool key --delay 60 ${!zoom}
            sleep 1.5
            line+=$(printf '   %s %5.1f ms' "$zoom" "$("$probe" expose "$x" "$y" "$colour" 15)")
        done
        echo "$line"
    }

    echo "Start-up to first paint and memory, 4000 x 3000 picture:"
    ours_settings "0,1,-1,-1,-1,-1,0,0,1024,720"
    startup quillonaire 150 200 "$program" "$work/solid.bmp"
    export XDG_CONFIG_HOME=$work/config-eog
    startup eog 1000 700 eog -n "$work/solid.bmp"

    echo "Repaint of a 1920 x 1080 view (median of 15):"
    "$repaint_bench" "$work/noise.bmp" | sed 's/^/quillonaire (in process, noise picture) /'
    ours_settings "0,1,-1,-1,-1,-1,0,0,1925,1211"
    "$program" "$work/solid.bmp" &
    pid=$!
    about=$(xdotool search --sync --onlyvisible --name '^About Quillonaire$' | head -1)
    xdotool windowfocus --sync "$about" key Return
    sleep 1
    main=$(xdotool search --onlyvisible --name 'Quillonaire$' | head -1)
    xdotool windowfocus --sync "$main" key --delay 100 alt+w t # Window > Tile: the view fills the workspace
    sleep 1
    import -window root "$work/ours.png"
    repaint "quillonaire (expose)" 1300 860 "$main" "$(printf 'ctrl+minus %.0s' {1..20}) $(printf 'ctrl+plus %.0s' {1..12})" \
        "ctrl+plus ctrl+plus ctrl+plus" "ctrl+plus ctrl+plus ctrl+plus"
    kill "$pid"

    eog -n "$work/solid.bmp" &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --class eog | tail -1)
    sleep 2
    # Without its side panel (F9), the picture area is 1920 x 1080.
    xdotool windowfocus --sync "$window" key F9
    xdotool windowmove "$window" 0 0 windowsize "$window" 1924 1136
    sleep 1
    import -window root "$work/eog.png"
    repaint eog 1300 860 "$window" "1 ctrl+minus ctrl+minus ctrl+minus" "1" "ctrl+plus ctrl+plus ctrl+plus ctrl+plus"
    kill "$pid"
    cp "$work/ours.png" "$work/eog.png" "$OUT/" 2>/dev/null || true
    exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build/bench-desktop}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF -DQUILL_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target quillonaire view_repaint >/dev/null
probe=$build/x11_paint_probe
g++ -O2 -std=c++20 -o "$probe" bench/x11_paint_probe.cpp -lX11
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 4000x3000 xc:'#258EC9' BMP3:"$work/solid.bmp"
convert -size 4000x3000 xc: +noise Random BMP3:"$work/noise.bmp"
export OUT=$root/$build
scripts/xvfb 2560x1600 dbus-run-session "$0" --inner "$root/$build/app/quillonaire" \
    "$root/$probe" "$work" "$root/$build/bench/view_repaint" 2> >(grep -v -e dbus -e SpiRegistry >&2)
echo "(pictures of both windows: $build/ours.png, $build/eog.png)"
