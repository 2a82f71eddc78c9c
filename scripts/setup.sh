#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and that are missing.
# Usage: scripts/setup.sh PURPOSE...   (run, headless, test, bench, ...)
# Each purpose is a list scripts/packages/PURPOSE.txt: one package a line, "#" comments,
# "@other" for the packages of another purpose, "name:arch" for a foreign architecture,
# "%name:arch" for a foreign package unpacked into build/root-ARCH (not installed: an
# installed multiarch library needs the foreign C library of exactly the host's version).
set -euo pipefail
cd "$(dirname "$0")/.."
(( $# )) || { echo "usage: scripts/setup.sh PURPOSE..." >&2; exit 2; }

declare -A seen=()
packages=()
unpacked=()
add_purpose() {
  local list="scripts/packages/$1.txt" line
  [[ -f "$list" ]] || { echo "setup.sh: no package list $list" >&2; exit 2; }
  [[ -n "${seen[@$1]:-}" ]] && return
  seen[@$1]=1
  while read -r line; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    case "$line" in
      @*) add_purpose "${line#@}" ;;
      %*) unpacked+=("${line#%}") ;;
      *) packages+=("$line") ;;
    esac
  done < "$list"
}
for purpose; do add_purpose "$purpose"; done

missing=()
architectures=()
for pkg in "${unpacked[@]}"; do architectures+=("${pkg#*:}"); done
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" && continue
  missing+=("$pkg")
  [[ "$pkg" == *:* ]] && architectures+=("${pkg#*:}")
done

# The unpacked packages of each architecture, unless the root already holds just these.
roots_wanted=()
for arch in $(printf '%s\n' "${unpacked[@]}" | sed 's/.*://' | sort -u); do
  list=$(printf '%s\n' "${unpacked[@]}" | grep ":$arch\$" | sort)
  [[ "$(cat "build/root-$arch/.packages" 2>/dev/null)" == "$list" ]] || roots_wanted+=("$arch")
done
(( ${#missing[@]} + ${#roots_wanted[@]} )) || exit 0

sudo=()
if (( EUID != 0 )); then
  if command -v sudo >/dev/null; then
    sudo=(sudo)
  elif (( ${#missing[@]} )); then
    echo "setup.sh: installing ${missing[*]} needs root: run this as root, or install sudo" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=900)
new_architecture=
for arch in $(printf '%s\n' "${architectures[@]}" | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$arch" && continue
  "${sudo[@]}" dpkg --add-architecture "$arch"
  new_architecture=1
  # Recorded, as the packages are, for scripts/remove.sh.
  mkdir -p build
  echo "$arch" >> build/added-architectures.txt
done
if (( ${#missing[@]} )) || [[ -n "$new_architecture" ]]; then
  "${sudo[@]}" "${apt[@]}" update -q
fi
if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
  # What this project installed, so that it can be removed again (scripts/remove.sh).
  mkdir -p build
  printf '%s\n' "${missing[@]}" >> build/installed-packages.txt
fi

# Unpacked as a merged /usr, each absolute link made to point inside the root.
for arch in "${roots_wanted[@]}"; do
  list=$(printf '%s\n' "${unpacked[@]}" | grep ":$arch\$" | sort)
  root="build/root-$arch"
  echo "Unpacking into $root: $(echo $list)"
  rm -rf "$root" "$root.debs"
  mkdir -p "$root" "$root.debs"
  chmod a+rwx "$root.debs"  # apt fetches as its own user where it can
  # shellcheck disable=SC2086
  (cd "$root.debs" && apt-get download -q $list)
  for deb in "$root.debs"/*.deb; do dpkg-deb -x "$deb" "$root"; done
  rm -rf "$root.debs"
  if [[ -d "$root/lib" ]]; then
    mkdir -p "$root/usr/lib"
    cp -a "$root/lib/." "$root/usr/lib/"
    rm -rf "$root/lib"
  fi
  root_path=$(realpath "$root")
  find "$root" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    [[ "$target" == /lib/* ]] && target="/usr$target"
    ln -sfn "$root_path$target" "$link"
  done
  echo "$list" > "$root/.packages"
done
