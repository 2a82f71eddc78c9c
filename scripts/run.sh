#!/usr/bin/env bash
# Builds the program and starts it in a window; a key pressed in the window ends it.
# With no display it runs it on a virtual X server (Xvfb) instead: it saves a screenshot
# of the window as a PNG, presses a key for you, and prints the exit status and where
# the picture is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run >&2
# The compiler's words reach the person; the configure step's chatter does not.
cmake --preset app >/dev/null
cmake --build --preset app --target intersect >&2
program="$PWD/build/app/app/intersect"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "intersect is starting in a window: press a key in it to end it." >&2
  status=0
  "$program" || status=$?
  echo "exit status $status"
  exit 0
fi

echo "No display here: intersect runs on a virtual X server (Xvfb)."
scripts/setup.sh headless >&2
picture="$PWD/build/app/intersect-window.png"
work=$(mktemp -d)
xvfb=""
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes its display number once it takes clients. 1024 x 768 shows the picture at 1x.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
  grep -q . "$work/display" 2>/dev/null && break
  sleep 0.05
done
grep -q . "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

"$program" &
pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^intersect$' 2>/dev/null | head -1) || true
  [[ -n "$window" ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done

status=0
if [[ -n "$window" ]]; then
  sleep 0.5 # the picture follows the window within a few milliseconds
  import -window "$window" "PNG8:$picture"
  echo "Window shown; pressing Enter in it."
  xdotool windowfocus "$window" key Return
else
  echo "No window appeared." >&2
  picture="(none)"
fi
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && { echo "intersect did not end; stopping it." >&2; kill "$pid"; }
wait "$pid" || status=$?
pid=""
echo "exit status $status; picture: $picture"
