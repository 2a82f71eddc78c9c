#!/usr/bin/env bash
# The removal (scripts/remove.sh) tried in a fresh Debian 12 root, as root: debootstrap
# makes the root, scripts/setup.sh installs a small purpose there the way it installs
# every purpose (a package of the machine's own architecture and one of arm64, which
# brings arm64's C libraries with it, libgcc-s1 and libcrypt1 among them, as the aarch64
# and armhf lists do), and
# scripts/remove.sh must leave exactly the packages that were there before, no
# configuration files of removed packages, and no foreign architecture. Not part of
# scripts/test.sh: the root and its packages are fetched from the mirror, a few minutes.
# Usage: scripts/test-remove.sh [MIRROR] (default: the first of this machine's apt sources).
set -euo pipefail
cd "$(dirname "$0")/.."
(( EUID == 0 )) || { echo "test-remove.sh: run it as root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || scripts/setup.sh package >/dev/null  # debootstrap comes with the package list
mirror=${1:-$(grep -h -m1 -oE '^URIs: *http[^ ]+' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | sed 's/^URIs: *//')}
mirror=${mirror:-http://deb.debian.org/debian}
root=$(mktemp -d /var/tmp/intersect-remove-root.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "test-remove.sh: $*" >&2; exit 1; }

echo "=== a fresh root from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { tail -20 "$root.log"; fail "debootstrap failed"; }
rm -f "$root.log"
# This machine's sources in place of debootstrap's one line, when it has them.
if cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null; then
  rm -f "$root/etc/apt/sources.list"
fi
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root apt-get -q update >/dev/null
state() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | LC_ALL=C sort; }
state >"$root/before.txt"

# The project's scripts in the root, with a purpose of its own.
mkdir -p "$root/project"
cp -a scripts "$root/project/"
printf '%s\n' '# the removal test: one package of the machine, one of arm64' ninja-build zlib1g-dev:arm64 \
  >"$root/project/scripts/packages/removal-test.txt"
echo "=== setup.sh removal-test"
in_root bash /project/scripts/setup.sh removal-test >/dev/null
in_root dpkg --print-foreign-architectures | grep -qx arm64 || fail "setup.sh did not add arm64"
in_root dpkg-query -W -f='${db:Status-Status}\n' libgcc-s1:arm64 libcrypt1:arm64 | grep -c '^installed$' |
  grep -qx 2 || fail "arm64's protected C libraries did not come with zlib1g-dev:arm64; the test shows nothing"

echo "=== remove.sh"
in_root bash /project/scripts/remove.sh --yes
state >"$root/after.txt"
diff -u "$root/before.txt" "$root/after.txt" || fail "the packages after the removal differ from those before"
[[ -z "$(in_root dpkg --print-foreign-architectures)" ]] || fail "a foreign architecture is left"
[[ ! -e "$root/project/build/installed-packages.txt" ]] || fail "the list of installed packages is left"
echo "test-remove.sh: the removal leaves the root as it was"
