#!/usr/bin/env bash
# Line and branch coverage of app/, plot/, platform/ and view/ by the whole test suite: installs
# what is missing, builds the coverage preset, runs every test, and writes the summary to
# build/coverage/summary.txt, the uncovered lines and branches per file to
# build/coverage/branches.txt and a browsable report to build/coverage/html/index.html.
# The figure is kept in docs/coverage.md. JOBS=N limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh coverage

cmake --preset coverage >/dev/null
cmake --build --preset coverage ${JOBS:+-j "$JOBS"}
# Counts of an earlier run would add to this one's.
find build/coverage -name '*.gcda' -delete
ctest --preset coverage -j "${TEST_JOBS:-4}"

out=build/coverage
mkdir -p "$out/html"
filters=(--root . --object-directory "$out" --filter 'app/' --filter 'plot/' --filter 'platform/' --filter 'view/'
         --exclude 'platform/screen/tools/' --exclude 'app/tools/' --exclude 'view/tools/' --exclude-unreachable-branches --exclude-throw-branches)
gcovr "${filters[@]}" --branches --txt "$out/branches.txt" --html-details "$out/html/index.html" \
      --print-summary | tee "$out/summary.txt"
