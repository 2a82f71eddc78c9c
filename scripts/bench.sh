#!/usr/bin/env bash
# Builds the release build and runs every benchmark: the library's operations, ours
# beside the peer plotting library on the same segments (with the ratios), and the
# whole-process figures; the software 80-bit real beside the x87. BENCH_RUNS sets the
# number of peer runs (default 5).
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
# Debian's Google Benchmark library is compiled without NDEBUG (its package build type),
# so it warns that it "was built as DEBUG". That is the library's own bookkeeping between
# the timed batches; the timed loop (for (auto _ : state)) is inlined from the header into
# our release build, so the figures are those of our optimised code.
explain_debug_warning() {
    sed 's/^\*\*\*WARNING\*\*\* Library was built as DEBUG.*/note: the benchmark library says it "was built as DEBUG": Debian compiles it without NDEBUG; the timed loops are our release-built code (docs\/performance.md)/'
}
"$bin/bench/micro-bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 |
    explain_debug_warning

echo "=== ours and the peer on the same segments"
peer_out=$(mktemp)
trap 'rm -f "$peer_out"' EXIT
"$bin/bench/peer-bench" --runs "$runs" | tee "$peer_out"

echo "=== targets"
grep -E 'target (>=|<=)' "$peer_out" | sed -E 's/^ +//; s/ +\(runs [^)]*\)//'
rm -f "$peer_out"
trap - EXIT

# verdict NAME VALUE OP TARGET UNIT: one target's line, "met" or "NOT MET".
verdict() {
    awk -v name="$1" -v v="$2" -v op="$3" -v t="$4" -v unit="$5" 'BEGIN {
        met = (op == "<=") ? (v <= t) : (v >= t)
        printf "%-52s %8.2f%s   target %s %s%s: %s\n", name, v, unit, op, t, unit, met ? "met" : "NOT MET"
    }'
}
# The median in ms and the peak RSS in MiB of a proc-bench line.
median_ms() { sed -E 's/.* median +([0-9.]+) ms.*/\1/' <<<"$1"; }
rss_mib() { sed -E 's/.*peak RSS +([0-9.]+) MiB.*/\1/' <<<"$1"; }

echo "=== whole processes"
proc="$bin/bench/proc-bench"
floor_line=$("$proc" --runs 21 --label "hello-world (floor)" -- "$bin/bench/hello-floor")
echo "$floor_line"
memory_line=$("$proc" --runs 21 --label "intersect-memory, one key" -- \
    "$bin/tests/harness/intersect-memory" --key 13)
echo "$memory_line"
verdict "intersect-memory / hello-world floor (time)" \
    "$(awk -v a="$(median_ms "$memory_line")" -v b="$(median_ms "$floor_line")" 'BEGIN { print a / b }')" \
    "<=" 2 x
verdict "intersect-memory, peak RSS" "$(rss_mib "$memory_line")" "<=" 8 " MiB"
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
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
        [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
        sleep 0.1
    done
    frame_line=$(DISPLAY="$display" "$proc" --runs 11 --first-frame \
        --label "intersect in Xvfb, first frame" -- "$window")
    echo "$frame_line"
    verdict "intersect in Xvfb, first frame" "$(median_ms "$frame_line")" "<=" 100 " ms"
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    trap - EXIT
fi

# The software 80-bit real: each operation beside the x87's, then the whole program on
# each arithmetic (the release build and the soft build) with the ratios.
echo "=== the software 80-bit real"
cmake --preset soft >/dev/null
cmake --build --preset soft --target arith-bench >/dev/null
"$bin/bench/soft-bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 |
    explain_debug_warning
hard_figures="$("$bin/bench/arith-bench" --runs "$runs")"
soft_figures="$(build/soft/bench/arith-bench --runs "$runs")"
awk -v hard="$hard_figures" -v soft="$soft_figures" 'BEGIN {
    n = split(hard, h, "\n"); for (i = 1; i <= n; ++i) { split(h[i], f, " "); x87[f[1]] = f[2] }
    n = split(soft, s, "\n"); for (i = 1; i <= n; ++i) { split(s[i], f, " "); sw[f[1]] = f[2] }
    split("picture_plotter_off_us picture_plotter_on_us", pictures, " ")
    for (i = 1; i <= 2; ++i) {
        k = pictures[i]; r = sw[k] / x87[k]
        printf "%-30s x87 %8.1f  software %8.1f  ratio %.2f (target 3: %s)\n", k, x87[k], sw[k], r, r <= 3 ? "met" : "NOT met"
    }
    k = "plot_path_ns_per_segment"
    printf "%-30s x87 %8.1f  software %8.1f  ratio %.2f\n", k, x87[k], sw[k], sw[k] / x87[k]
    k = "hand_over_floor_ns_per_segment"
    printf "%-30s x87 %8.1f  software %8.1f  (128-byte writes alone)\n", k, x87[k], sw[k]
}'

# The web pages: their size, and their first frame in headless Chromium.
scripts/web-bench.sh
