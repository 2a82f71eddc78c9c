#!/usr/bin/env bash
# The plot viewer beside hp2xx on the same streams: time and peak memory (/usr/bin/time's
# elapsed seconds and maximum resident set) for 10^5, 10^6 and 10^7 strokes and a 10 MB
# label, as SVG, PDF and PNG (hp2xx has no PDF mode in Debian: its vector form, EPS,
# stands beside our PDF). The streams are plain HP-GL/2 that both read: short pen-down
# moves anywhere on the plot area, eight pens in turn, the default width.
# VIEW_BENCH_RUNS rounds a figure (default 3, the median is shown); VIEW_BENCH_SIZES the
# stroke counts (default "100000 1000000 10000000"); VIEW_BENCH_DPI the PNG's (default 100).
# Only the ratios in one run count: the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hp2xx >/dev/null || scripts/setup.sh test >&2
[[ -x /usr/bin/time ]] || scripts/setup.sh test >&2
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target intersect-plot-view >/dev/null
viewer=build/release/app/intersect-plot-view
runs=${VIEW_BENCH_RUNS:-3}
dpi=${VIEW_BENCH_DPI:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source scripts/view-streams.sh
label() {
  awk 'BEGIN { printf "IN;SP1;PA100,100;LB"; s = "";
    for (i = 0; i < 1000; i++) s = s "ABCDEFGHIJ"; for (i = 0; i < 1000; i++) printf "%s", s;
    printf "\003;PU;SP0;\n" }'
}

# The median of the rounds: "seconds KiB".
measure() {
  local i
  for (( i = 0; i < runs; i++ )); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "fail 0"; return; }
    cat "$work/time"
  done | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

printf '%-16s %-6s %10s %10s %10s %10s %8s\n' stream format "ours s" "hp2xx s" "ours MiB" "hp2xx MiB" "time x"
for size in ${VIEW_BENCH_SIZES:-100000 1000000 10000000} label; do
  if [[ $size == label ]]; then label >"$work/plot.plt"; name="10 MB label"; else strokes "$size" >"$work/plot.plt"; name="$size strokes"; fi
  input=$(stat -c %s "$work/plot.plt")
  for format in svg pdf png; do
    theirs=$format
    [[ $format == pdf ]] && theirs=eps
    read -r our_s our_k < <(measure "$viewer" --dpi "$dpi" "$work/plot.plt" "$work/ours.$format")
    read -r their_s their_k < <(measure hp2xx -q -m "$theirs" -d "$dpi" -f "$work/theirs.$theirs" "$work/plot.plt")
    awk -v name="$name" -v f="$format" -v os="$our_s" -v ts="$their_s" -v ok="$our_k" -v tk="$their_k" \
      'BEGIN { printf "%-16s %-6s %10.2f %10.2f %10.1f %10.1f %8.2f\n", name, f, os, ts, ok / 1024, tk / 1024, os / (ts > 0 ? ts : 0.01) }'
    peak=$(( our_k > ${peak:-0} ? our_k : ${peak:-0} ))
  done
  awk -v input="$input" -v peak="$peak" \
    'BEGIN { printf "%-16s input %.1f MiB; our peak %.1f MiB, %.1f x the input\n", "", input / 1048576, peak / 1024, peak * 1024 / input }'
  peak=0
done
echo "time x: ours / hp2xx (below 1: the viewer is faster)."
