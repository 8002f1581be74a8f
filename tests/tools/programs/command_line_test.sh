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
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"

# run ARGS...: runs the binary in a pipe; sets code, out, err.
run() {
  echo | "$binary" "$@" 2>"$work/err" | cat >"$work/out"
  code=${PIPESTATUS[1]}
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run --help
[ "$code" -eq 0 ] || fail "$name: --help exits with $code"
[ -z "$err" ] || fail "$name: --help writes to standard error: $err"
case $out in "usage: $name"*) ;; *) fail "$name: --help does not begin with \"usage: $name\": $out" ;; esac
grep -q "^Exit codes:" "$work/out" || fail "$name: --help lists no exit codes"
grep -q -- "--version" "$work/out" || fail "$name: --help does not mention --version"

run --version
[ "$code" -eq 0 ] || fail "$name: --version exits with $code"
[ -z "$err" ] || fail "$name: --version writes to standard error: $err"
[ "$out" = "$name $version" ] || fail "$name: --version prints \"$out\", not \"$name $version\""

run --no-such-option
[ "$code" -eq 2 ] || fail "$name: an unknown option exits with $code, not 2"
[ -z "$out" ] || fail "$name: an unknown option writes to standard output: $out"
[ "$err" = "$name: unknown option --no-such-option; see $name --help" ] ||
  fail "$name: an unknown option says: $err"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: an unknown option takes more than one line"

exit $failed
