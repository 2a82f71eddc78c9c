#!/usr/bin/env bash
# Removes what the project's scripts installed on this machine: every package listed in
# build/installed-packages.txt, with its configuration files and the packages pulled in
# for it alone; every package of a foreign architecture that scripts/setup.sh added to
# dpkg (their C libraries among them: libc6, libgcc-s1 and libcrypt1 of arm64 and armhf,
# which apt otherwise keeps as protected), then those architectures themselves. The
# downloaded .deb files stay in apt's cache, which holds other packages' too: `apt-get
# clean` empties it, if you choose. The build folder and what is in it go with the
# project's folder. Usage: scripts/remove.sh [--yes] (without --yes it asks first).
set -euo pipefail
cd "$(dirname "$0")/.."
listed=build/installed-packages.txt
architectures_added=build/added-architectures.txt
[[ -f "$listed" || -f "$architectures_added" ]] || { echo "remove.sh: nothing recorded in build/: nothing to remove"; exit 0; }

sudo=()
if (( EUID != 0 )); then
  command -v sudo >/dev/null || { echo "remove.sh: removing packages needs root: run this as root, or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=900 -y -q)

installed() { dpkg-query -W -f='${db:Status-Status} ${binary:Package}\n' "$@" 2>/dev/null | awk '$1 == "installed" { print $2 }'; }
# The recorded packages still installed (a package may be listed twice, or gone already).
mapfile -t packages < <(sort -u "$listed" 2>/dev/null | while read -r pkg; do installed "$pkg"; done)
# Each added architecture that dpkg still has, and every package of it.
mapfile -t architectures < <(sort -u "$architectures_added" 2>/dev/null |
  while read -r arch; do dpkg --print-foreign-architectures | grep -x "$arch" || true; done)
foreign=()
for arch in "${architectures[@]}"; do
  mapfile -t -O "${#foreign[@]}" foreign < <(dpkg-query -W -f='${db:Status-Status} ${Package}:${Architecture}\n' |
    awk -v arch="$arch" '$1 == "installed" && $2 ~ (":" arch "$") { print $2 }')
done

echo "To remove, with their configuration files: ${#packages[@]} packages recorded in $listed," \
     "${#foreign[@]} packages of the architectures ${architectures[*]:-(none)}, and what only they needed."
if [[ "${1:-}" != --yes ]]; then
  read -r -p "Go on? [y/N] " answer
  [[ "$answer" == [yY]* ]] || exit 1
fi

# The foreign packages first: their C libraries are protected, and apt removes them only
# when told so; this is allowed for the foreign architectures alone, never the machine's own.
if (( ${#foreign[@]} )); then
  "${sudo[@]}" "${apt[@]}" --allow-remove-essential purge "${foreign[@]}"
fi
if (( ${#packages[@]} )); then
  mapfile -t packages < <(printf '%s\n' "${packages[@]}" | while read -r pkg; do installed "$pkg"; done)
fi
if (( ${#packages[@]} )); then
  "${sudo[@]}" "${apt[@]}" purge --autoremove "${packages[@]}"
else
  "${sudo[@]}" "${apt[@]}" autoremove --purge
fi
for arch in "${architectures[@]}"; do "${sudo[@]}" dpkg --remove-architecture "$arch"; done
# The package lists of the architectures removed go with the next update.
(( ${#architectures[@]} )) && "${sudo[@]}" apt-get -q update >/dev/null
rm -f "$listed" "$architectures_added"
echo "Removed. apt's cache of downloaded packages: $(du -sh /var/cache/apt/archives 2>/dev/null | cut -f1)" \
     "(sudo apt-get clean empties it, other packages' files included)."
