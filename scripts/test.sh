#!/usr/bin/env bash
# Runs every test: installs what is missing, then builds and tests the debug and the
# release build, the release build on the software 80-bit real, and the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer,
# leaks); then builds the web pages and runs their browser tests in headless Chromium
# (scripts/web-test.sh), and each fuzz target for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test

for preset in debug release soft asan; do
  echo "=== $preset build and tests"
  cmake --workflow --preset "$preset"
done
echo "=== the web pages in headless Chromium"
scripts/web-test.sh
echo "=== fuzzing"
scripts/fuzz.sh
echo "All tests passed."
