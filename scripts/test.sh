#!/usr/bin/env bash
# Runs every test: installs what is missing, then builds and tests the debug and the
# release build, the release build on the software 80-bit real (soft), the sanitizer build
# (AddressSanitizer, UndefinedBehaviorSanitizer, leaks), the release build made with clang
# (its arithmetic model stated as GCC's is) and the cross-builds for aarch64,
# 32-bit ARM (armhf) and big-endian s390x under qemu-user, and for 64-bit Windows under
# wine64; then builds the web pages and runs their browser tests in headless Chromium
# (scripts/web-test.sh); then builds the Debian package and runs it unpacked
# (scripts/test-package.sh); then runs each fuzz target for a bounded time and a longer
# differential run of the software real (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test

# The tests remove what they make: each build's suite runs in a temporary directory of its
# own, which must be empty at the end.
for preset in debug release soft asan clang; do
  echo "=== $preset build and tests"
  scratch=$(mktemp -d)
  TMPDIR="$scratch" cmake --workflow --preset "$preset"
  left=$(find "$scratch" -mindepth 1 | head -n 5)
  [[ -z "$left" ]] || { echo "the $preset tests left files behind:"; echo "$left"; exit 1; }
  rmdir "$scratch"
done
for machine in aarch64 armhf s390x; do
  echo "=== $machine cross-build, tests under qemu-user"
  scripts/setup.sh "$machine"
  cmake --workflow --preset "$machine"
done
echo "=== windows cross-build (MinGW-w64), tests under wine64"
scripts/setup.sh windows
cmake --workflow --preset windows
echo "=== the web pages in headless Chromium"
scripts/web-test.sh
echo "=== the Debian package"
scripts/test-package.sh
echo "=== fuzzing"
scripts/fuzz.sh
echo "All tests passed."
