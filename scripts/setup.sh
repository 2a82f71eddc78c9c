#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and that are missing.
# Usage: scripts/setup.sh PURPOSE...   (run, headless, test, bench, ...)
# Each purpose is a list scripts/packages/PURPOSE.txt: one package a line, "#" comments,
# "@other" for the packages of another purpose, "name:arch" for a foreign architecture.
set -euo pipefail
cd "$(dirname "$0")/.."
(( $# )) || { echo "usage: scripts/setup.sh PURPOSE..." >&2; exit 2; }

declare -A seen=()
packages=()
add_purpose() {
  local list="scripts/packages/$1.txt" line
  [[ -f "$list" ]] || { echo "setup.sh: no package list $list" >&2; exit 2; }
  [[ -n "${seen[@$1]:-}" ]] && return
  seen[@$1]=1
  while read -r line; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    if [[ "$line" == @* ]]; then add_purpose "${line#@}"; else packages+=("$line"); fi
  done < "$list"
}
for purpose; do add_purpose "$purpose"; done

missing=()
architectures=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" && continue
  missing+=("$pkg")
  [[ "$pkg" == *:* ]] && architectures+=("${pkg#*:}")
done
(( ${#missing[@]} )) || exit 0

echo "Installing: ${missing[*]}"
sudo=()
if (( EUID != 0 )); then
  command -v sudo >/dev/null || {
    echo "setup.sh: installing ${missing[*]} needs root: run this as root, or install sudo" >&2
    exit 1
  }
  sudo=(sudo)
fi
for arch in $(printf '%s\n' "${architectures[@]}" | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
done
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
# What this project installed, so that it can be removed again (README: removing).
mkdir -p build
printf '%s\n' "${missing[@]}" >> build/installed-packages.txt
