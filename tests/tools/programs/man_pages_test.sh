#!/usr/bin/env bash
# The man pages of man/: each shows through `man -l` without a warning, and the page of each
# program lists its exit status.
#
#   man_pages_test.sh SOURCE_DIR
set -uo pipefail

root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/man-pages-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
pages=0
for page in "$root"/man/*.[1-8]; do
  pages=$((pages + 1))
  name=$(basename "$page")
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/out" 2>"$work/err"
  code=$?
  if [ $code -ne 0 ] || [ -s "$work/err" ]; then
    echo "FAIL: $name: man exits with $code and says:" >&2
    cat "$work/err" >&2
    failed=1
  fi
  [ -s "$work/out" ] || { echo "FAIL: $name shows nothing" >&2; failed=1; }
  case $name in
    *.1) grep -q "^EXIT STATUS" "$work/out" || { echo "FAIL: $name lists no exit status" >&2; failed=1; } ;;
  esac
done
for wanted in vantaro.1 vantset.1 vantdb.1 vantres.1 vantaro-files.5; do
  [ -f "$root/man/$wanted" ] || { echo "FAIL: man/$wanted is missing" >&2; failed=1; }
done
[ $pages -gt 0 ] || { echo "FAIL: no man pages in $root/man" >&2; failed=1; }
exit $failed
