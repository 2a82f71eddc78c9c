#!/usr/bin/env bash
# The web pages' size and speed: the gzipped size of each program's WebAssembly and its
# JavaScript, and the time from the navigation to the first frame in headless Chromium.
# WEB_BENCH_RUNS sets the number of page loads (default 11). The desktop window's first frame,
# for comparison, is in scripts/bench.sh ("intersect in Xvfb, first frame").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh web-test >&2
command -v npm >/dev/null || scripts/setup.sh npm >&2
pages=$(scripts/web.sh --build-only 2>/dev/null)
(cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

echo "=== the web pages: size (gzip -9)"
for program in intersect intersect-plot; do
  total=0
  for file in "$program.wasm" "$program.js"; do
    raw=$(stat -c %s "$pages/$file")
    packed=$(gzip -9 -c "$pages/$file" | wc -c)
    total=$(( total + packed ))
    printf '%-20s %8d bytes, %7d gzipped\n' "$file" "$raw" "$packed"
  done
  printf '%-20s %8s        %7d gzipped (%d KiB), target under 300 KiB: %s\n' "$program together" "" \
    "$total" $(( (total + 1023) / 1024 )) "$( (( total < 300 * 1024 )) && echo met || echo missed)"
done

echo "=== the web page: first frame in headless Chromium"
timeout -k 10 300 node tests/web/bench.mjs "$pages" --runs "${WEB_BENCH_RUNS:-11}"
