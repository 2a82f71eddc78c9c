#!/bin/sh
# validate.sh KIND FILE: runs the validator of KIND (man, desktop, metainfo) on FILE and
# fails on any complaint, warnings and notes included, not only on errors.
set -u
kind=$1
file=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
case $kind in
man)
  groff -ww -man -z "$file" >"$out" 2>&1 || status=$?
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>>"$out" >/dev/null ||
    status=$?
  ;;
desktop)
  desktop-file-validate "$file" >"$out" 2>&1 || status=$?
  ;;
metainfo)
  # Without --pedantic the notes would not show; "Validation was successful" is its only
  # line when there is nothing to say.
  appstreamcli validate --no-net --pedantic "$file" >"$out" 2>&1 || status=$?
  grep -v -e 'Validation was successful' -e '^$' "$out" >"$out.rest" || true
  mv "$out.rest" "$out"
  ;;
*)
  echo "validate.sh: unknown kind $kind" >&2
  exit 2
  ;;
esac
if [ "$status" -ne 0 ] || [ -s "$out" ]; then
  cat "$out"
  echo "validate.sh: $file: the $kind validator complains (status $status)"
  exit 1
fi
