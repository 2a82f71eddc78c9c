#!/usr/bin/env bash
# The house's one rule: a file includes only headers of its own room and of the rooms
# under it. Prints each include that breaks it and fails; with --self-test, first checks
# that a planted upward include is caught. Usage: check_rooms.sh SOURCE_DIR [--self-test]
set -euo pipefail
root=$1

# The room of a path: its folder, a backend folder of the screen standing on its own.
room_of() {
  case $1 in
    platform/base/*) echo base ;;
    platform/system/*) echo system ;;
    platform/screen/*/*) local rest=${1#platform/screen/}; echo "backend:${rest%%/*}" ;;
    platform/screen/*) echo screen ;;
    plot/*) echo plot ;;
    view/*) echo view ;;
    app/tools/*) echo tools ;;
    app/*) echo app ;;
    *) echo other ;;
  esac
}

# Which rooms a room may include from, its own among them.
allowed() {
  case $1 in
    base) echo "base" ;;
    system) echo "base system" ;;
    screen) echo "base system screen" ;;
    backend:*) echo "base system screen $1" ;;
    plot) echo "base system screen plot" ;;
    view) echo "base system screen view" ;;
    app) echo "base system screen plot view app" ;;
    tools) echo "base system screen backend:memory plot app tools" ;;
  esac
}

# Prints "file: include" for each include that leaves the file's allowed rooms.
violations() {
  local file room target
  while IFS= read -r file; do
    room=$(room_of "$file")
    [[ $room == other ]] && continue
    while IFS= read -r target; do
      case " $(allowed "$room") " in
        *" $(room_of "$target") "*) ;;
        *) echo "$file: includes $target" ;;
      esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$root/$file")
  done
}

list_sources() {
  local dir
  for dir in platform plot app view; do
    if [[ -d $root/$dir ]]; then (cd "$root" && find "$dir" -name "*.cpp" -o -name "*.h"); fi
  done | sort
}

# A tree with one upward include in each kind of room must be refused, include by include.
if [[ ${2:-} == --self-test ]]; then
  real_root=$root
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root"/platform/{base,system,screen/memory,screen/window} "$root"/plot
  echo '#include "platform/system/runtime.h"' > "$root/platform/base/a.h"
  echo '#include "platform/screen/screen.h"' > "$root/platform/system/a.cpp"
  echo '#include "plot/types.h"' > "$root/platform/screen/a.cpp"
  echo '#include "platform/screen/window/window_keys.h"' > "$root/platform/screen/memory/a.cpp"
  echo '#include "app/driver.h"' > "$root/plot/a.cpp"
  echo '#include "platform/base/text.h"' > "$root/platform/screen/window/fine.cpp"
  caught=$(list_sources | violations | wc -l)
  [[ $caught == 5 ]] || { echo "check_rooms.sh: the self-test caught $caught of 5 upward includes" >&2; exit 1; }
  rm -rf "$root"
  trap - EXIT
  root=$real_root
fi

found=$(list_sources | violations)
if [[ -n $found ]]; then
  echo "Includes of a room above the file's own:" >&2
  echo "$found" >&2
  exit 1
fi
echo "Every include stays in its room or below it."
