#!/bin/sh
# hardened_programs.sh READELF OBJDUMP FORTIFIED PROGRAM...: each program is built
# hardened, as cmake/build_model.cmake states it: a position-independent executable (type
# DYN), full RELRO (a GNU_RELRO segment and immediate binding), the stack protector (it
# calls __stack_chk_fail), on x86-64 control-flow protection (main begins with endbr64:
# the program as a whole is not marked for IBT and SHSTK on Debian 12, whose C start files
# are not), and, where FORTIFIED is 1 (an optimised build), the C library's checked calls
# (*_chk).
set -u
readelf=$1
objdump=$2
fortified=$3
shift 3
failed=0
for program in "$@"; do
  why=""
  "$readelf" -hW "$program" | grep -q 'Type:[[:space:]]*DYN' || why="$why; not position-independent"
  "$readelf" -lW "$program" | grep -q GNU_RELRO || why="$why; no GNU_RELRO segment"
  "$readelf" -dW "$program" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || why="$why; no BIND_NOW"
  symbols=$("$readelf" --dyn-syms -W "$program")
  printf '%s\n' "$symbols" | grep -q ' __stack_chk_fail' || why="$why; no stack protector (__stack_chk_fail)"
  if [ "$fortified" = 1 ]; then
    printf '%s\n' "$symbols" | grep -qE ' __[a-z_]+_chk(@|$)' || why="$why; not fortified (no *_chk call)"
  fi
  if "$readelf" -hW "$program" | grep -q 'Machine:.*X86-64'; then
    "$objdump" -d --no-show-raw-insn "$program" | grep -A1 '<main>:' | grep -q endbr64 ||
      why="$why; no control-flow protection (main does not begin with endbr64)"
  fi
  if [ -n "$why" ]; then
    echo "hardened_programs.sh: $program${why}"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "hardened: $*"
exit "$failed"
