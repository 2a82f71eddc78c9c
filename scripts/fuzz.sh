#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer), runs
# each once over its seed corpus (which holds every finding as a regression case), then
# fuzzes each for a bounded time. Fails on the first finding; its input is kept under
# build/fuzz/findings/. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-20}}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/tests/fuzz
findings=build/fuzz/findings
mkdir -p "$findings"
for target in real_to_text clip_segment read_line; do
  seeds="tests/fuzz/corpus/$target"
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  echo "=== fuzz $target: the seeds and regressions, then ${seconds} s"
  "$bin/fuzz_$target" -artifact_prefix="$findings/$target-" "$seeds"/* >/dev/null 2>"$findings/$target.log" ||
    { tail -n 30 "$findings/$target.log"; echo "fuzz $target: a seed fails"; exit 1; }
  # New inputs go to the working corpus in build/, never to the seeds.
  if ! "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$work" "$seeds" 2>"$findings/$target.log"; then
    tail -n 30 "$findings/$target.log"
    echo "fuzz $target: a finding, kept in $findings/ (add it to $seeds as a regression case)"
    exit 1
  fi
  grep -E "stat::number_of_executed_units" "$findings/$target.log" || true
done
echo "Fuzzing found nothing."
