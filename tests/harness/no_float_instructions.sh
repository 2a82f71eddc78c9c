#!/usr/bin/env bash
# Fails when a program holds a floating-point instruction (x87 or SSE scalar/packed real
# arithmetic, conversion or comparison): on the software real none of ours may remain.
set -euo pipefail
status=0
for program in "$@"; do
  found="$(objdump -d --no-show-raw-insn -C "$program" |
    awk '/^[0-9a-f]+ <.*>:$/ { fn = $0 }
         /\t(f(ld|st|add|sub|mul|div|com|ucom|ild|ist|isttp|sqrt|chs|abs|rndint|scale|prem|xch)[a-z]*|(add|sub|mul|div|sqrt|min|max|cmp)[sp][sd]|u?comis[sd]|cvt[a-z0-9]*)[ \t]/ { if (++n <= 20) print fn ": " $0 }')"
  if [[ -n "$found" ]]; then
    echo "$program: floating-point instructions:"
    echo "$found"
    status=1
  fi
done
exit "$status"
