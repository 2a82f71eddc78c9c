#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer), runs
# each once over its seed corpus (which holds every finding as a regression case), then
# fuzzes each for a bounded time. Fails on the first finding; its input is kept under
# build/fuzz/findings/. Then a longer differential run of the software 80-bit real
# against the x87. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-20}}"

# The leaks inside third-party libraries that are not ours to fix, as the tests pass them.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/tests/fuzz
findings=build/fuzz/findings
mkdir -p "$findings"
# The viewer's reader and writers take inputs long enough for what grows with a label or a
# number to show; the others' inputs are short by nature.
for target in real_to_text clip_segment read_line plot_stream plot_writers plot_view_command_line; do
  case $target in plot_stream | plot_writers) max_len=65536 ;; *) max_len=4096 ;; esac
  seeds="tests/fuzz/corpus/$target"
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  echo "=== fuzz $target: the seeds and regressions, then ${seconds} s"
  "$bin/fuzz_$target" -artifact_prefix="$findings/$target-" "$seeds"/* >/dev/null 2>"$findings/$target.log" ||
    { tail -n 30 "$findings/$target.log"; echo "fuzz $target: a seed fails"; exit 1; }
  # New inputs go to the working corpus in build/, never to the seeds.
  # The reader's fuzzers know the HP-GL/2 mnemonics and PE's flags.
  options=(-max_len="$max_len")
  [[ $target == plot_stream || $target == plot_writers ]] && options+=(-dict=tests/fuzz/plot_stream.dict)
  if ! "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${options[@]}" \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$work" "$seeds" 2>"$findings/$target.log"; then
    tail -n 30 "$findings/$target.log"
    echo "fuzz $target: a finding, kept in $findings/ (add it to $seeds as a regression case)"
    exit 1
  fi
  grep -E "stat::number_of_executed_units" "$findings/$target.log" || true
done

# The software 80-bit real against the x87 on x86-64: a longer differential run than the
# test suite's, on a fresh seed each time (DIFF_SEED to repeat one, DIFF_COUNT pairs per
# operation, default 30 million).
if [[ "$(uname -m)" == x86_64 ]]; then
  diff_seed="${DIFF_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
  diff_count="${DIFF_COUNT:-30000000}"
  echo "=== software real against the x87: $diff_count pairs per operation, seed $diff_seed"
  cmake --preset release >/dev/null
  cmake --build --preset release --target soft_extended_diff_test >/dev/null
  INTERSECT_DIFF_SEED="$diff_seed" INTERSECT_DIFF_COUNT="$diff_count" \
    timeout 1800 build/release/tests/platform/base/soft_extended_diff_test --gtest_brief=1 ||
    { echo "software real: a difference from the x87 (seed $diff_seed)"; exit 1; }
fi
echo "Fuzzing found nothing."
