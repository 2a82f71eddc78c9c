#!/usr/bin/env bash
# Builds the Debian package build/package/intersect_VERSION_ARCH.deb: installs what building
# it needs, then configures, builds and packages with the preset "package" (a Release build
# for /usr without tests or benchmarks). Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package >&2
rm -rf build/package
# The compiler's words reach the person; the configure step's chatter does not.
cmake --preset package >/dev/null
cmake --build --preset package >&2
cpack --preset package >&2
ls build/package/intersect_*.deb
