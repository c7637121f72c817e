# Shared by the scripts that time this program side by side with peer tools;
# sourced, not run:  . "$(dirname "$0")/peer_timing.sh"
#
#   build_bench_targets BUILD TARGET...   configure BUILD as a Release tree with
#                                          the benchmarks and build the targets
#   memory_work_dir                        print a fresh folder, in memory where possible
#   peak COMMAND...                        peak resident set of a command in MB
#   bench NAME LABEL=COMMAND...            wall time of each command with hyperfine
#                                          ($bench_warmup warm-up runs, $bench_runs
#                                          timed runs), then each one's peak memory

peer_timing_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_warmup=2
bench_runs=10

build_bench_targets() {
    local build=$1
    shift
    cmake -S "$peer_timing_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILL_BENCH=ON -DQUILL_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 --target "$@" >/dev/null
}

# Files live in memory where possible, so that disk speed does not dominate.
memory_work_dir() {
    mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")"
}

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
    hyperfine -w "$bench_warmup" -r "$bench_runs" -N --export-markdown "$name.md" "${args[@]}" | grep -E '^(Benchmark|  Time)' || true
    for pair in "$@"; do
        label=${pair%%=*}; cmd=${pair#*=}
        # shellcheck disable=SC2086
        echo "   peak memory $label: $(peak sh -c "$cmd") MB"
    done
}
