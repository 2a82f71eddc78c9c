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
# Plots open from the file manager: the viewer's desktop entry takes their MIME type, which
# the installed shared-mime-info entry gives by name and by the stream's first bytes (gio
# reads it as the file managers do, from a data directory of its own); the thumbnailer's
# command, run as a file manager runs it, writes a PNG of the size asked.
desktop-file-validate "$root/usr/share/applications/intersect-plot-view.desktop"
grep -qx 'MimeType=application/vnd.hp-hpgl;' "$root/usr/share/applications/intersect-plot-view.desktop" ||
  fail "the viewer's desktop entry does not take application/vnd.hp-hpgl"
data="$work/data"
mkdir -p "$data/mime/packages" "$data/applications" "$work/samples"
cp "$root/usr/share/mime/packages/intersect-plot-view.xml" "$data/mime/packages/"
cp "$root/usr/share/applications/intersect-plot-view.desktop" "$data/applications/"
XDG_DATA_HOME="$data" update-mime-database "$data/mime"
update-desktop-database "$data/applications"
content_type() { XDG_DATA_HOME="$data" gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
for name in plot.plt plot.hpgl plot.hgl plot.hpg; do printf 'hello\n' >"$work/samples/$name"; done
cp tests/golden/intersect-plot-o0.plt "$work/samples/pcl-stream"            # ESC E ESC %0B IN;
printf 'IN;SP1;PU0,0;PD100,100;\n' >"$work/samples/hpgl-stream"              # IN; at the start
printf '\033E\033&l1O\033%%1BIN;SP1;PD;\033E' >"$work/samples/pcl-later"   # IN; after other PCL
for sample in "$work/samples"/*; do
  type=$(content_type "$sample")
  [[ $type == application/vnd.hp-hpgl ]] || fail "$(basename "$sample") is taken as \"$type\", not application/vnd.hp-hpgl"
done
printf 'hello\n' >"$work/text"
[[ $(content_type "$work/text") == text/plain ]] || fail "a plain text file is taken as a plot"
default=$(XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" XDG_CURRENT_DESKTOP= xdg-mime query default application/vnd.hp-hpgl)
[[ $default == intersect-plot-view.desktop ]] || fail "the default program for plots is \"$default\""
thumbnailer="$root/usr/share/thumbnailers/intersect-plot-view.thumbnailer"
grep -qx 'MimeType=application/vnd.hp-hpgl;' "$thumbnailer" || fail "the thumbnailer does not take application/vnd.hp-hpgl"
command=$(sed -n 's/^Exec=//p' "$thumbnailer")
# %s the size, %i the input file, %o the output PNG, each one argument, as the file managers
# give them; a plot whose name starts with a dash stays a file name.
cp tests/golden/intersect-plot-o1.plt "$work/samples/-plot.plt"
read -r -a words <<<"$command"
for i in "${!words[@]}"; do
  case ${words[i]} in
    %s) words[i]=128 ;;
    %i) words[i]="$work/samples/-plot.plt" ;;
    %o) words[i]="$work/thumbnail.png" ;;
  esac
done
PATH="$root/usr/bin:$PATH" timeout 30 "${words[@]}" </dev/null || fail "the thumbnailer's command failed: $command"
read -r width height < <(od -An -tu1 -j16 -N8 "$work/thumbnail.png" |
  awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
[[ $(head -c 8 "$work/thumbnail.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a && $height == 128 && $width == 91 ]] ||
  fail "the thumbnail is not a PNG of 91 x 128 pixels (the portrait plot): ${width:-?} x ${height:-?}"
for size in 16 24 32 48 64 128 256; do
  [[ -f "$root/usr/share/icons/hicolor/${size}x${size}/mimetypes/application-vnd.hp-hpgl.png" ]] ||
    fail "no ${size}x${size} icon for plot files"
done
echo "plots: the desktop entry, the MIME type by name and content, the default program, the thumbnailer: ok"

appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.intersect.metainfo.xml" >/dev/null ||
  fail "the installed metainfo does not validate"
for page in intersect intersect-plot intersect-plot-view; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "installed man page $page.1.gz: $warnings"
done
echo "The package passed."
