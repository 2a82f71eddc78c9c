#!/usr/bin/env bash
# The browser tests of the web pages: builds them, then runs tests/web/run.mjs in headless
# Chromium against the pages served on 127.0.0.1. Arguments go to run.mjs (--screenshot PNG).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh web-test >&2
command -v npm >/dev/null || scripts/setup.sh npm >&2
pages=$(scripts/web.sh --build-only)
# The native viewer, whose SVG of a stream the page's preview must draw byte for byte.
cmake --preset app >/dev/null
cmake --build --preset app --target intersect-plot-view >&2
export INTERSECT_PLOT_VIEW="$PWD/build/app/app/intersect-plot-view"
# Node trusts only its own bundled authorities; the system's store (what apt and curl
# trust, a local authority included) is added unless the caller chose one.
if [[ -z "${NODE_EXTRA_CA_CERTS:-}" && -r /etc/ssl/certs/ca-certificates.crt ]]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
# npm's cache and Chromium's own files (its crash reports beside the fresh profile, dconf)
# stay under build/, out of the home folder.
export npm_config_cache="$PWD/build/web-test-home/npm"
export XDG_CONFIG_HOME="$PWD/build/web-test-home/config" XDG_CACHE_HOME="$PWD/build/web-test-home/cache"
# The locked versions, without running any package's install scripts.
(cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
timeout -k 10 180 node tests/web/run.mjs "$pages" "$@"
