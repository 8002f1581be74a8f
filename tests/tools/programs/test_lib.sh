# Shared by the scripts of this folder (sourced, not run): a scratch directory `work`, removed
# at the end, and `fail MESSAGE`, which reports and marks the run failed (`failed=1`) but goes
# on, so one run names every fault. The script ends with `exit $failed`.
work=$(mktemp -d "${TMPDIR:-/tmp}/vantaro-programs-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
