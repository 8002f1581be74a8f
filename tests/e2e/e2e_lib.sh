# Shared by the end-to-end scripts (sourced, not run): a demo in a temporary directory, vantaro in
# a private tmux server, and waiting for what the screen shows.
#
# The sourcing script sets `build` and `root` first; this file sets `tmp`, `socket` and the trap
# that ends the server and removes the directory. Without tmux the script ends here, skipped.

command -v tmux >/dev/null || { echo "tmux is missing: skipped"; exit 0; }
case $build in /*) ;; *) build=$PWD/$build ;; esac
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vantaro-e2e-XXXXXX")
socket=vantaro-e2e-$$
e2e_servers=0
socket_dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
vantdb=$build/tools/vantdb/vantdb
e2e_cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "$socket_dir/$socket"
  if [ -n "${e2e_helper_pid:-}" ]; then kill "$e2e_helper_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tmux -L "$socket" capture-pane -p -t e2e >&2 2>/dev/null || true
  exit 1
}

screen() { tmux -L "$socket" capture-pane -p -t e2e; }

# Ends the private tmux server, and the next session gets a server of its own: one started on
# the old socket while the old server is still going down meets "server exited unexpectedly".
stop_tmux() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "$socket_dir/$socket"
  e2e_servers=$((e2e_servers + 1))
  socket=vantaro-e2e-$$-$e2e_servers
}
keys() { tmux -L "$socket" send-keys -t e2e "$@"; }

# Waits up to 10 seconds for the screen to show (or, with "not", to stop showing) a text.
wait_for() {
  local negate=0
  if [ "$1" = not ]; then negate=1; shift; fi
  for _ in $(seq 1 100); do
    if screen | grep -qF -- "$1"; then
      [ $negate = 0 ] && return 0
    else
      [ $negate = 1 ] && return 0
    fi
    sleep 0.1
  done
  if [ $negate = 0 ]; then fail "the screen never showed: $1"; else fail "the screen kept showing: $1"; fi
}

# How many rows of the screen hold a text.
rows_with() { screen | grep -cF -- "$1" || true; }

# Sets up the demo in $tmp/demo and replaces its cards by the card file read from standard input
# (kept as $tmp/in/cards.tsv; $tmp/in is for the script's other inputs too).
make_demo_with_cards() {
  mkdir -p "$tmp/in"
  cat > "$tmp/in/cards.tsv"
  VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null
  rm -f "$tmp/demo/morvalen.db"
  "$vantdb" create "$tmp/demo" >/dev/null
  "$vantdb" cards import "$tmp/in/cards.tsv" "$tmp/demo" >/dev/null
}

# Starts vantaro in the demo and closes the About dialog.
start_vantaro() {
  stop_tmux
  rm -f "$tmp/exit"
  tmux -L "$socket" -f /dev/null new-session -d -s e2e -x 80 -y 25 \
    "cd '$tmp/demo' && VANTARO_DRIVE_C='$tmp/demo/c' '$build/shell/vantaro'; echo \$? > '$tmp/exit'; sleep 30"
  wait_for "About"
  keys Enter
  wait_for not "About"
}

# Ends vantaro with Alt-X and checks its exit code 0.
quit_vantaro() {
  keys M-x
  for _ in $(seq 1 100); do
    [ -s "$tmp/exit" ] && break
    sleep 0.1
  done
  [ -s "$tmp/exit" ] || fail "vantaro did not end after Alt-X"
  [ "$(cat "$tmp/exit")" = 0 ] || fail "vantaro ended with exit code $(cat "$tmp/exit")"
}

# Fails unless an exported card line starts with $1 (tab-separated, as `vantdb cards export`).
expect_card() {
  local line
  while IFS= read -r line; do
    [[ $line == "$1"* ]] && return 0
  done < <("$vantdb" cards export "$tmp/demo")
  {
    "$vantdb" cards export "$tmp/demo" >&2
    fail "no exported card line: $1"
  }
}

# Fails unless `vantdb index check` finds both search indexes in step with the tables and texts.
expect_indexes_in_step() {
  local check
  check=$("$vantdb" index check "$tmp/demo" 2>&1) || fail "vantdb index check: $check"
}

# The screen with its colours, each SGR sequence written as <codes> (e.g. <93><44> for yellow on
# blue), and a wait of up to 5 seconds for such a text.
coloured() { tmux -L "$socket" capture-pane -p -e -t e2e | sed 's/\x1b\[\([0-9;]*\)m/<\1>/g'; }
wait_coloured() {
  for _ in $(seq 1 50); do
    coloured | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed, coloured: $1"
}

# Waits up to 10 seconds for the topmost article window, whose frame is row 3, to be titled $1.
wait_title() {
  for _ in $(seq 1 100); do
    screen | sed -n 3p | grep -qF -- " $1 " && return 0
    sleep 0.1
  done
  fail "no article window titled: $1"
}

# A second station (the helper hold_carts_lock at $1) holds the "carts" lock of the demo under the
# user name $2 until release_carts; fails unless it took the lock.
hold_carts() {
  VANTARO_DRIVE_C="$tmp/demo/c" "$1" "$tmp/demo" "$2" 60 > "$tmp/holder.out" 2>&1 &
  e2e_helper_pid=$!
  for _ in $(seq 1 100); do
    grep -q locked "$tmp/holder.out" && break
    sleep 0.1
  done
  grep -q locked "$tmp/holder.out" || fail "the second station took no lock: $(cat "$tmp/holder.out")"
}
release_carts() {
  kill "$e2e_helper_pid"
  wait "$e2e_helper_pid" 2>/dev/null || true
  e2e_helper_pid=
}
