#!/usr/bin/env bash
# Renders a plot file of the plot program to a PNG with hp2xx, for a person without a
# plotter:  scripts/preview.sh PLOT.plt [OUT.png]   (default: PLOT.png beside it)
#
# hp2xx reads HP-GL, not PCL: the PCL reset (ESC "E") and the switch into HP-GL/2
# (ESC "%0B") are stripped. "RO90" is stripped as well, so that the preview shows the
# picture upright as on the screen, as the page looks when turned to landscape. The pens
# get the screen's colours where hp2xx has them: 2 green, 3 cyan; frame, axes and tick
# marks (pens 8 and 7) are black. What the preview cannot show: the pen widths set by
# "PW" (hp2xx draws its own widths), the plotter's label font (hp2xx draws a stroke font
# of its own, so text runs a little differently), and characters beyond ASCII in labels.
set -euo pipefail
if (( $# < 1 || $# > 2 )); then
  echo "usage: $0 PLOT.plt [OUT.png]" >&2
  exit 64
fi
plot=$1
out=${2:-${plot%.*}.png}
command -v hp2xx >/dev/null || { echo "$0: hp2xx is missing (apt-get install hp2xx)" >&2; exit 69; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The stream has no line ends; the escapes are plain byte sequences.
LC_ALL=C sed -e 's/\x1bE//g; s/\x1b%0B//g; s/RO90//g' "$plot" > "$work/plot.hpgl"
# Pens 1 to 8: black, green, cyan, black, black, black, black, black.
hp2xx -q -m png -c 13511111 -d 100 -f "$work/plot.png" "$work/plot.hpgl" </dev/null
mv "$work/plot.png" "$out"
echo "$out"
