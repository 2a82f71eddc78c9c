#!/usr/bin/env bash
# Runs every test: installs what is missing, then builds and tests the debug and the
# release build, the release build on the software 80-bit real, and the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer,
# leaks); then runs each fuzz target for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test

for preset in debug release soft asan; do
  echo "=== $preset build and tests"
  cmake --workflow --preset "$preset"
done
echo "=== fuzzing"
scripts/fuzz.sh
echo "All tests passed."
