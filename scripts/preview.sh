#!/usr/bin/env bash
# Draws a plot file of the plot program as a picture, for a person without a plotter:
#   scripts/preview.sh PLOT [OUT]
# OUT's extension picks PDF, SVG or PNG (default: PLOT's name with .png, beside it). A call
# of intersect-plot-view: the installed one, or else the one of a build in this tree.
set -euo pipefail
if (( $# < 1 || $# > 2 )); then
  echo "usage: $0 PLOT [OUT.pdf|OUT.svg|OUT.png]" >&2
  exit 64
fi
plot=$1
if (( $# == 2 )); then
  out=$2
else
  base=$(basename -- "$plot")
  stem=${base%.*}
  [[ -n $stem ]] || stem=$base
  out=$(dirname -- "$plot")/$stem.png
fi
viewer=$(command -v intersect-plot-view || true)
if [[ -z $viewer ]]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  for candidate in "$root"/build/{release,debug,app,package}/app/intersect-plot-view; do
    if [[ -x $candidate ]]; then viewer=$candidate; break; fi
  done
fi
[[ -n $viewer ]] || { echo "$0: intersect-plot-view is neither installed nor built (cmake --workflow --preset release)" >&2; exit 69; }
"$viewer" -- "$plot" "$out"
echo "$out"
