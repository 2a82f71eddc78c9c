#!/bin/sh
# xvfb_noreset.sh ROOT: every start of Xvfb in the scripts and the tests passes -noreset.
# Without it Xvfb resets when its last client leaves, and a program that connects while a
# poller (xdotool search) disconnects meets the reset: "cannot connect to the X display"
# in about 2 % of the runs of scripts/run.sh on a machine without a display.
set -u
root=$1
starts=$(grep -rnE '^[[:space:]]*Xvfb[[:space:]]|exec[a-z]*\("Xvfb"' "$root/scripts" "$root/tests" \
  --include='*.sh' --include='*.h' --include='*.cpp')
count=$(printf '%s\n' "$starts" | grep -c .)
if [ "$count" -lt 3 ]; then
  echo "xvfb_noreset.sh: found $count starts of Xvfb, expected those of run.sh, bench.sh and the tests"
  exit 1
fi
missing=$(printf '%s\n' "$starts" | grep -v -e '-noreset')
if [ -n "$missing" ]; then
  echo "xvfb_noreset.sh: Xvfb started without -noreset:"
  echo "$missing"
  exit 1
fi
