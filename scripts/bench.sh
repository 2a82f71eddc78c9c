#!/usr/bin/env bash
# Builds the release build and runs every benchmark: the library's operations, ours
# beside the peer plotting library on the same segments (with the ratios), and the
# whole-process figures. BENCH_RUNS sets the number of peer runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh bench >&2
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
runs="${BENCH_RUNS:-5}"

echo "=== machine"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)"

echo "=== the library's operations"
"$bin/bench/micro-bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo "=== ours and the peer on the same segments"
"$bin/bench/peer-bench" --runs "$runs"

echo "=== whole processes"
proc="$bin/bench/proc-bench"
"$proc" --runs 21 --label "hello-world (floor)" -- "$bin/bench/hello-floor"
"$proc" --runs 21 --label "intersect-memory, one key" -- \
    "$bin/tests/harness/intersect-memory" --key 13
"$proc" --runs 21 --label "intersect-plot-memory, one key" -- \
    "$bin/tests/harness/intersect-plot-memory" --key 13

# The window program, where it has been built; in a virtual X server.
window=""
for candidate in "$bin/app/intersect" "$bin/intersect" "$bin/platform/intersect"; do
    if [[ -x "$candidate" && -f "$candidate" ]]; then window="$candidate"; break; fi
done
if [[ -z "$window" ]]; then
    echo "intersect in Xvfb: not measured, the window program is not built (looked for $bin/app/intersect)"
elif ! command -v Xvfb >/dev/null; then
    echo "intersect in Xvfb: not measured, Xvfb is not installed"
else
    display=":$(( 90 + RANDOM % 100 ))"
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
        sleep 0.1
    done
    DISPLAY="$display" "$proc" --runs 11 --first-frame --label "intersect in Xvfb, first frame" \
        -- "$window"
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    trap - EXIT
fi

# The web pages: their size, and their first frame in headless Chromium.
scripts/web-bench.sh
