#!/usr/bin/env bash
# The C++ sources follow .clang-format: clang-format would change nothing. The files that a
# tool writes (the stroke font's table, the recorded digests) are left as their tool
# writes them. The format is clang-format 14's, Debian 12's; another version may place a
# line differently, so the check is skipped there (status 77).
# Usage: check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
root=$1
clang_format=${2:-clang-format}
command -v "$clang_format" >/dev/null || { echo "check_format.sh: $clang_format is not installed" >&2; exit 1; }
version=$("$clang_format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [[ $version != 14 ]]; then
  echo "check_format.sh: the format is clang-format 14's; this is version $version: skipped"
  exit 77
fi
cd "$root"
generated='^(view/stroke_font_glyphs\.cpp|tests/platform/base/soft_extended_recorded\.h)$'
find app bench platform plot tests view -name '*.cpp' -o -name '*.h' | LC_ALL=C sort | grep -Ev "$generated" |
  xargs "$clang_format" --dry-run --Werror --style=file
echo "Every source follows .clang-format."
