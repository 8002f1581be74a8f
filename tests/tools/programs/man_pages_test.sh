#!/usr/bin/env bash
# The man pages of man/: each shows through `man -l` without a warning, and the page of each
# program lists its exit status.
#
#   man_pages_test.sh SOURCE_DIR
set -uo pipefail

root=$1
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"
pages=0
for page in "$root"/man/*.[1-8]; do
  pages=$((pages + 1))
  name=$(basename "$page")
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/out" 2>"$work/err"
  code=$?
  if [ $code -ne 0 ] || [ -s "$work/err" ]; then
    fail "$name: man exits with $code and says: $(cat "$work/err")"
  fi
  [ -s "$work/out" ] || fail "$name shows nothing"
  case $name in
    *.1) grep -q "^EXIT STATUS" "$work/out" || fail "$name lists no exit status" ;;
  esac
done
for wanted in vantaro.1 vantset.1 vantdb.1 vantres.1 tulmeso.1 vantaro-files.5; do
  [ -f "$root/man/$wanted" ] || fail "man/$wanted is missing"
done
[ $pages -gt 0 ] || fail "no man pages in $root/man"
exit $failed
