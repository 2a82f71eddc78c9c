#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), checks it with lintian
# (no errors, and no warning that docs/packaging.md does not name), compares its file list
# with tests/golden/package-files.txt and the notes docs/*.md, unpacks it into a fresh directory and runs the
# installed programs there: their libraries all found, --version and --help, and a run
# without a display, which must end with the graphics error, its reason and status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "test-package.sh: $*" >&2; exit 1; }

# The build's words only when it fails.
deb=$(scripts/package.sh 2>"$work/build.log") || { cat "$work/build.log" >&2; fail "the package was not built"; }
[[ "$deb" == build/package/intersect_1.0_amd64.deb && -f "$deb" ]] ||
  fail "the package is \"$deb\", not build/package/intersect_1.0_amd64.deb"
echo "built $deb"

# lintian as CI runs it, as root; --fail-on error, and the warnings left are checked below.
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian"; fail "lintian reports errors"; }
cat "$work/lintian"
while read -r level _ tag _; do
  [[ "$level" == W: ]] || continue
  grep -q -- "\`$tag\`" docs/packaging.md || fail "lintian warning $tag is not justified in docs/packaging.md"
done <"$work/lintian"
echo "lintian: no errors, every warning justified"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's,^\./,/,; s,/$,,' | grep -v '^$' | LC_ALL=C sort >"$work/files"
# The golden list holds every file but the notes, which are whatever docs/*.md holds.
{ cat tests/golden/package-files.txt; for note in docs/*.md; do echo "/usr/share/doc/intersect/$note"; done; } |
  LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from tests/golden/package-files.txt and docs/*.md"

root="$work/root"
mkdir "$root"
dpkg-deb -x "$deb" "$root"
# Every relative link of the installed README and notes leads to a file the package holds.
doc="$root/usr/share/doc/intersect"
for page in "$doc"/README.md "$doc"/docs/*.md; do
  while read -r target; do
    [[ -e "$(dirname "$page")/${target%%#*}" ]] || fail "${page#"$root"} links to $target, which the package does not hold"
  done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](//; s/)$//' | grep -v -e '^[a-z]*:' -e '^#' || true)
done
echo "the installed README and notes: every link leads to a file of the package"

no_display="BGI Error: Graphics not initialized (use InitGraph)"
for program in intersect intersect-plot; do
  installed="$root/usr/bin/$program"
  # Every library the program needs is found on this system.
  missing=$(ldd "$installed" | grep 'not found' || true)
  [[ -z "$missing" ]] || fail "$program misses libraries: $missing"

  status=0
  timeout 10 "$installed" --version </dev/null >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 0 && ! -s "$work/err" && "$(sed -n 1p "$work/out")" == "$program 1.0" &&
     "$(sed -n 2p "$work/out")" == "Copyright (c) 2026 The intersect authors" ]] ||
    fail "$program --version ended with $status and wrote: $(cat "$work/out" "$work/err")"
  status=0
  timeout 10 "$installed" --help </dev/null >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 0 && ! -s "$work/err" && "$(sed -n 1p "$work/out")" == "Usage: $program "* ]] ||
    fail "$program --help ended with $status and wrote: $(cat "$work/out" "$work/err")"
  # --help points at the notes where the package puts them.
  grep -q "^/usr/share/doc/intersect/docs/plot-channel.md.$" "$work/out" ||
    fail "$program --help does not point at the installed /usr/share/doc/intersect/docs/plot-channel.md"
  [[ -f "$root/usr/share/doc/intersect/docs/plot-channel.md" ]] || fail "docs/plot-channel.md is not installed"
  echo "$program --version and --help: ok"

  # Without a display: the graphics error alone on standard output, the reason on standard
  # error, status 1. The plot program is given NUL so that it asks nothing.
  arguments=()
  [[ $program == intersect-plot ]] && arguments=(NUL)
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$installed" "${arguments[@]}" </dev/null \
    >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 1 && "$(cat "$work/out")" == "$no_display" &&
     "$(cat "$work/err")" == "$program: no display: neither DISPLAY nor WAYLAND_DISPLAY is set" ]] ||
    fail "$program without a display ended with $status and wrote: $(cat "$work/out" "$work/err")"
  echo "$program without a display: the graphics error, status 1"

  # man finds the installed page by the program's name.
  man -M "$root/usr/share/man" -w "$program" >/dev/null 2>&1 || fail "man does not find $program(1) in the package"
done
# The viewer: its libraries found, --version and --help, the golden plot drawn as a PDF
# page; it draws without cairo, and no program of the package loads it.
viewer="$root/usr/bin/intersect-plot-view"
missing=$(ldd "$viewer" | grep 'not found' || true)
[[ -z "$missing" ]] || fail "intersect-plot-view misses libraries: $missing"
for program in intersect intersect-plot intersect-plot-view; do
  ! ldd "$root/usr/bin/$program" | grep -q libcairo || fail "$program loads cairo"
done
[[ "$(timeout 10 "$viewer" --version </dev/null | sed -n 1p)" == "intersect-plot-view 1.0" ]] ||
  fail "intersect-plot-view --version does not tell its version"
timeout 10 "$viewer" --help </dev/null | grep -q "/usr/share/doc/intersect/docs/plot-view.md" ||
  fail "intersect-plot-view --help does not point at the installed notes"
[[ -f "$root/usr/share/doc/intersect/docs/plot-view.md" ]] || fail "the viewer's notes are not installed"
sample="$root/usr/share/doc/intersect/examples/intersect-plot.plt"
cmp -s "$sample" tests/golden/intersect-plot-o0.plt || fail "the sample plot is not the built-in plot's stream"
timeout 30 "$viewer" "$sample" "$work/plot.pdf" </dev/null ||
  fail "intersect-plot-view did not draw the sample plot"
[[ "$(head -c 5 "$work/plot.pdf")" == "%PDF-" ]] || fail "intersect-plot-view wrote no PDF"
man -M "$root/usr/share/man" -w intersect-plot-view >/dev/null 2>&1 || fail "man does not find intersect-plot-view(1) in the package"
echo "intersect-plot-view: its libraries, --version, --help and a PDF of the sample plot: ok; no cairo"

desktop-file-validate "$root/usr/share/applications/intersect.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.intersect.metainfo.xml" >/dev/null ||
  fail "the installed metainfo does not validate"
for page in intersect intersect-plot intersect-plot-view; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "installed man page $page.1.gz: $warnings"
done
echo "The package passed."
