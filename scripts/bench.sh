#!/usr/bin/env bash
# Builds the release build and runs every benchmark: the library's operations, ours
# beside the peer plotting library on the same segments (with the ratios), and the
# whole-process figures; the software 80-bit real beside the x87. BENCH_RUNS sets the
# number of runs of each peer-bench process (default 5), BENCH_PROCESSES the number of
# those processes (default 3), BENCH_LINE_PROCESSES that of the screen line's (default 9).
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

# combine: the "value NAME|UNIT|TARGET|KIND|VALUE" lines of several peer-bench processes,
# each line one run's value; prints each name's median over all runs with its range and,
# where it has one, the target's verdict (KIND 1: at least, 2: at most).
combine() {
    awk -F'|' '/^value / {
        name = substr($1, 7)
        if (!(name in count)) order[++names] = name
        unit[name] = $2; target[name] = $3; kind[name] = $4
        v[name, ++count[name]] = $5 + 0
    }
    END {
        for (i = 1; i <= names; ++i) {
            n = order[i]; c = count[n]
            for (j = 1; j <= c; ++j) s[j] = v[n, j]
            for (j = 2; j <= c; ++j) { x = s[j]; for (k = j - 1; k >= 1 && s[k] > x; --k) s[k + 1] = s[k]; s[k + 1] = x }
            m = c % 2 ? s[(c + 1) / 2] : (s[c / 2] + s[c / 2 + 1]) / 2
            line = sprintf("%-56s %9.2f%-2s (%d runs: %.2f to %.2f)", n, m, unit[n], c, s[1], s[c])
            if (kind[n] == 1) line = line sprintf("   target >= %s%s: %s", target[n], unit[n], m >= target[n] ? "met" : "NOT MET")
            if (kind[n] == 2) line = line sprintf("   target <= %s%s: %s", target[n], unit[n], m <= target[n] ? "met" : "NOT MET")
            print line
        }
    }'
}

processes="${BENCH_PROCESSES:-3}"
echo "=== ours and the peer on the same segments ($processes processes of $runs runs)"
peer_out=$(mktemp)
trap 'rm -f "$peer_out"' EXIT
for p in $(seq "$processes"); do
    echo "--- process $p"
    "$bin/bench/peer-bench" --runs "$runs" --values | tee -a "$peer_out" | grep -v '^value '
done

echo "=== targets (medians of the ratios taken within each run, over all processes)"
combine <"$peer_out"

# The screen line alone in more processes: its cost a pixel differs from one process to
# the next (where the framebuffer lands), so the target is the median over the processes'
# medians, with none of them above 0.65 ns.
line_processes="${BENCH_LINE_PROCESSES:-9}"
echo "=== the screen line in $line_processes processes"
: >"$peer_out"
for p in $(seq "$line_processes"); do
    "$bin/bench/peer-bench" --line-only --runs 5 --segments 1000 | combine |
        sed -E 's/ +target.*//; s/^/process '"$p"': /' | tee -a "$peer_out"
done
awk '/cost a pixel/ { v[++n] = $(NF - 5) + 0 }
     /fixed cost/ { f[++m] = $(NF - 5) + 0 }
     END {
        for (j = 2; j <= n; ++j) { x = v[j]; for (k = j - 1; k >= 1 && v[k] > x; --k) v[k + 1] = v[k]; v[k + 1] = x }
        for (j = 2; j <= m; ++j) { x = f[j]; for (k = j - 1; k >= 1 && f[k] > x; --k) f[k + 1] = f[k]; f[k + 1] = x }
        med = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        fmed = m % 2 ? f[(m + 1) / 2] : (f[m / 2] + f[m / 2 + 1]) / 2
        printf "screen line, cost a pixel: median of %d processes %.2f ns, slowest process %.2f ns   target <= 0.5 ns, none above 0.65: %s\n", n, med, v[n], (med <= 0.5 && v[n] <= 0.65) ? "met" : "NOT MET"
        printf "screen line, fixed cost a segment: median of %d processes %.1f ns   target <= 40 ns: %s\n", m, fmed, fmed <= 40 ? "met" : "NOT MET"
     }' "$peer_out"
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
# hello-world and the two programs in turn, round by round.
procs=$("$proc" --runs 21 --label "hello-world (floor)" --label "intersect-memory, one key" \
    --label "intersect-plot-memory, one key" -- "$bin/bench/hello-floor" \
    -- "$bin/tests/harness/intersect-memory" --key 13 \
    -- "$bin/tests/harness/intersect-plot-memory" --key 13)
echo "$procs"
memory_line=$(grep -m1 '^intersect-memory, one key .*median' <<<"$procs")
memory_ratio=$(grep -m1 '^intersect-memory, one key .*ratio to the first' <<<"$procs" |
    sed -E 's/.*rounds ([0-9.]+).*/\1/')
verdict "intersect-memory / hello-world floor (time)" "$memory_ratio" "<=" 2 x
verdict "intersect-memory, peak RSS" "$(rss_mib "$memory_line")" "<=" 8 " MiB"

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
# The two builds in turn, one run each a round; the ratios are taken round by round.
arith_rounds=""
for r in $(seq "$runs"); do
    arith_rounds+="$("$bin/bench/arith-bench" --runs 1 | sed 's/^/x87 /')"$'\n'
    arith_rounds+="$(build/soft/bench/arith-bench --runs 1 | sed 's/^/software /')"$'\n'
done
awk '$1 == "x87" && NF == 3 { x87[$2, ++hn[$2]] = $3 }
     $1 == "software" && NF == 3 { sw[$2, ++sn[$2]] = $3 }
     function median(a, n,   j, k, x) {
        for (j = 2; j <= n; ++j) { x = a[j]; for (k = j - 1; k >= 1 && a[k] > x; --k) a[k + 1] = a[k]; a[k + 1] = x }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
     }
     END {
        split("picture_plotter_off_us picture_plotter_on_us plot_path_ns_per_segment hand_over_floor_ns_per_segment", keys, " ")
        for (i = 1; i <= 4; ++i) {
            k = keys[i]; n = hn[k]
            for (j = 1; j <= n; ++j) { h[j] = x87[k, j]; s[j] = sw[k, j]; q[j] = sw[k, j] / x87[k, j] }
            mh = median(h, n); ms = median(s, n); mr = median(q, n)
            line = sprintf("%-32s x87 %8.1f  software %8.1f  ratio %.2f (median of %d rounds)", k, mh, ms, mr, n)
            if (i <= 2) line = line sprintf("   target <= 3: %s", mr <= 3 ? "met" : "NOT MET")
            print line
        }
     }' <<<"$arith_rounds"

# The web pages: their size, and their first frame in headless Chromium.
scripts/web-bench.sh
