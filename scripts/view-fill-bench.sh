#!/usr/bin/env bash
# The PNG writer's time on streams of shapes that each cover much of the sheet: nearly full
# wedges, rectangles to 10^9, FP of a polygon whose edges cross every row, hatched sheets
# (the same one again and again, and each at another angle), circles, a wide pen drawn back
# and forth. Each stream is one unit repeated to VIEW_FILL_BENCH_BYTES (default 65536); the
# PNG at VIEW_FILL_BENCH_DPI (default 100); a figure is a stream's elapsed seconds, cut off
# at VIEW_FILL_BENCH_LIMIT (default 300). With a second viewer (e.g. one built from main in
# another tree), each stream is drawn by both, side by side, their PNGs compared byte for
# byte, and the ratio shown. Only the ratios in one run count: the machine is shared.
#   scripts/view-fill-bench.sh [OTHER_VIEWER]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target intersect-plot-view >/dev/null
viewer=build/release/app/intersect-plot-view
other=${1:-}
bytes=${VIEW_FILL_BENCH_BYTES:-65536}
dpi=${VIEW_FILL_BENCH_DPI:-100}
limit=${VIEW_FILL_BENCH_LIMIT:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# stream NAME HEAD UNIT: HEAD, then UNIT as often as fits in the size.
stream() {
  awk -v head="$2" -v unit="$3" -v n="$bytes" 'BEGIN { printf "%s", head;
    for (size = length(head); size + length(unit) <= n; size += length(unit)) printf "%s", unit }' >"$work/$1.plt"
}
zigzag=$(awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%s%d,%d", i ? "," : "", i * 5, i % 2 ? 15000 : -5000 }')
stream wedges "IN;SP1;" "PA5000,4000;WG3000,0,359;"
stream rectangles "IN;SP1;PA0,0;" "RA1e9,1e9;RR1e9,1e9;"
stream polygon "IN;SP1;PA0,0;PM0;PD$zigzag;PM2;" "FP;"
stream hatched "IN;SP1;FT3,200,45;PA0,0;" "RA1e9,1e9;"
awk -v n="$bytes" 'BEGIN { s = "IN;SP1;PA0,0;";
  for (i = 0; length(s) < n - 32; i++) s = s sprintf("FT3,200,%d;RA1e9,1e9;", i % 90); printf "%s", s }' \
  >"$work/hatched-angles.plt"
stream circles "IN;SP1;FT1;PA5000,4000;" "CI3000;"
stream wide-pen "IN;SP1;PW50;PA0,0;PD" "10000,7000,0,0,"
echo "0,0;" >>"$work/wide-pen.plt"

# seconds VIEWER STREAM OUT: the elapsed time, or ">limit" when cut off.
seconds() {
  local start end
  start=$(date +%s.%N)
  if ! timeout "$limit" "$1" --dpi "$dpi" "$2" "$3" 2>/dev/null; then
    echo ">$limit"
    return
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

echo "PNG at $dpi dpi, streams of $bytes bytes"
for name in wedges rectangles polygon hatched hatched-angles circles wide-pen; do
  ours=$(seconds "$viewer" "$work/$name.plt" "$work/ours.png")
  if [[ -z $other ]]; then
    printf '%-15s %8s s\n' "$name" "$ours"
    continue
  fi
  theirs=$(seconds "$other" "$work/$name.plt" "$work/theirs.png")
  same=differ
  cmp -s "$work/ours.png" "$work/theirs.png" && same=same
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (a + 0 > 0 && b !~ />/) printf "%.1f", b / a; else print "-" }')
  printf '%-15s ours %8s s  other %8s s  other/ours %6s  PNGs %s\n' "$name" "$ours" "$theirs" "$ratio" "$same"
done
