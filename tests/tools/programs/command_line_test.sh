#!/usr/bin/env bash
# One program's command line, run as a script would run it: standard input, output and error are
# pipes, never a terminal.
#
#   command_line_test.sh NAME BINARY VERSION
#
# --help and --version answer on standard output with exit code 0 and nothing on standard error;
# the help lists the exit codes; an unknown option is one line on standard error that names it and
# points at --help, with exit code 2 and nothing on standard output.
set -uo pipefail

name=$1
binary=$2
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/command-line-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAIL: $name: $*" >&2
  failed=1
}

# run ARGS...: runs the binary in a pipe; sets code, out, err.
run() {
  echo | "$binary" "$@" 2>"$work/err" | cat >"$work/out"
  code=${PIPESTATUS[1]}
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run --help
[ "$code" -eq 0 ] || fail "--help exits with $code"
[ -z "$err" ] || fail "--help writes to standard error: $err"
case $out in "usage: $name"*) ;; *) fail "--help does not begin with \"usage: $name\": $out" ;; esac
grep -q "^Exit codes:" "$work/out" || fail "--help lists no exit codes"
grep -q -- "--version" "$work/out" || fail "--help does not mention --version"

run --version
[ "$code" -eq 0 ] || fail "--version exits with $code"
[ -z "$err" ] || fail "--version writes to standard error: $err"
[ "$out" = "$name $version" ] || fail "--version prints \"$out\", not \"$name $version\""

run --no-such-option
[ "$code" -eq 2 ] || fail "an unknown option exits with $code, not 2"
[ -z "$out" ] || fail "an unknown option writes to standard output: $out"
[ "$err" = "$name: unknown option --no-such-option; see $name --help" ] ||
  fail "an unknown option says: $err"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "an unknown option takes more than one line"

exit $failed
