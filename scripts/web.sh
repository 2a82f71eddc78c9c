#!/usr/bin/env bash
# Builds the web pages (both programs in WebAssembly) and serves them on 127.0.0.1 with
# Python's file server under the pages' Content-Security-Policy (scripts/web-server.py),
# printing the URL; Ctrl+C stops the server.
# Usage: scripts/web.sh [--build-only] [PORT]   (port 8640 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=""
port=8640
for arg; do
  case "$arg" in
    --build-only) build_only=1 ;;
    *) [[ "$arg" =~ ^[0-9]{1,5}$ ]] && (( arg >= 1 && arg <= 65535 )) ||
         { echo "usage: scripts/web.sh [--build-only] [PORT]" >&2; exit 2; }
       port="$arg" ;;
  esac
done
scripts/setup.sh web >&2
# The compiler's words reach the person; the configure step's chatter does not.
cmake --preset web >/dev/null
cmake --build --preset web >&2
pages="$PWD/build/web/page"
[[ -n "$build_only" ]] && { echo "$pages"; exit 0; }

echo "Serving the pages on http://127.0.0.1:$port/; open"
echo "  http://127.0.0.1:$port/intersect.html"
echo "  http://127.0.0.1:$port/intersect-plot.html"
echo "Ctrl+C stops the server. Without a server, open $pages/intersect.html as a file."
exec python3 scripts/web-server.py "$pages" "$port" >/dev/null
