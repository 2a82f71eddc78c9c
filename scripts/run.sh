#!/usr/bin/env bash
# Builds the program and runs it. For now the program draws on the in-memory screen:
# one key press is scripted, and the picture is written to a PNG whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release --target intersect-memory >/dev/null
picture="$PWD/build/release/intersect.png"
status=0
build/release/tests/harness/intersect-memory --png "$picture" --key 13 || status=$?
echo "exit status $status; picture: $picture"
