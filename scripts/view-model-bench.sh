#!/usr/bin/env bash
# Two builds of the viewer side by side, round by round in one run: the elapsed time and
# peak resident memory (/usr/bin/time) of --info, SVG and PNG on the streams of
# scripts/view-bench.sh (short pen-down moves, eight pens in turn) and on a label of 5
# million short lines, and whether both wrote the same bytes. The reference is a viewer
# built from another commit (REF_VIEWER, e.g. build/old/app/intersect-plot-view); the
# other this tree's release build. VIEW_MODEL_RUNS rounds (default 3, the median shown),
# VIEW_MODEL_SIZES the stroke counts (default "1000000 10000000"), VIEW_MODEL_FORMATS
# (default "info svg png"). Only the ratios mean anything: the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x ${REF_VIEWER:-} ]] || { echo "REF_VIEWER: the reference viewer to compare with" >&2; exit 2; }
[[ -x /usr/bin/time ]] || scripts/setup.sh test >&2
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target intersect-plot-view >/dev/null
new=build/release/app/intersect-plot-view
runs=${VIEW_MODEL_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PAPERSIZE=a4

source scripts/view-streams.sh
lines() {
  awk 'BEGIN { printf "IN;SP1;PA100,100;LB"; for (i = 0; i < 5000000; i++) printf "a\n"; printf "\003;PU;SP0;\n" }'
}

# One run: "seconds KiB", the output in $work/$2.out.
run() {
  local viewer=$1 name=$2 format=$3
  if [[ $format == info ]]; then
    /usr/bin/time -f '%e %M' -o "$work/time" "$viewer" --info "$work/plot.plt" >"$work/$name.out" 2>/dev/null
  else
    /usr/bin/time -f '%e %M' -o "$work/time" "$viewer" --dpi 100 --format "$format" "$work/plot.plt" "$work/$name.out" >/dev/null 2>&1
  fi
  cat "$work/time"
}
median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

printf '%-16s %-5s %9s %9s %7s %10s %10s %7s %5s\n' stream format "ref s" "new s" "time x" "ref MiB" "new MiB" "mem x" same
for size in ${VIEW_MODEL_SIZES:-1000000 10000000} lines; do
  if [[ $size == lines ]]; then lines >"$work/plot.plt"; name="5M label lines"; else strokes "$size" >"$work/plot.plt"; name="$size strokes"; fi
  for format in ${VIEW_MODEL_FORMATS:-info svg png}; do
    : >"$work/ref.times"; : >"$work/new.times"
    for (( i = 0; i < runs; i++ )); do
      run "$REF_VIEWER" ref "$format" >>"$work/ref.times"
      run "$new" new "$format" >>"$work/new.times"
    done
    same=yes; cmp -s "$work/ref.out" "$work/new.out" || same=NO
    read -r rs rk < <(awk '{print $1}' "$work/ref.times" | median | tr '\n' ' '; awk '{print $2}' "$work/ref.times" | median)
    read -r ns nk < <(awk '{print $1}' "$work/new.times" | median | tr '\n' ' '; awk '{print $2}' "$work/new.times" | median)
    awk -v n="$name" -v f="$format" -v rs="$rs" -v ns="$ns" -v rk="$rk" -v nk="$nk" -v same="$same" \
      'BEGIN { printf "%-16s %-5s %9.2f %9.2f %7.2f %10.1f %10.1f %7.2f %5s\n", n, f, rs, ns, ns / (rs > 0 ? rs : 0.01), rk / 1024, nk / 1024, nk / rk, same }'
  done
done
echo "time x, mem x: new / reference (below 1: the new build is faster, smaller)."
