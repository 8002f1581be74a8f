#!/usr/bin/env bash
# End to end: two stations on one PostgreSQL server, as two machines that share nothing else.
# The demo is copied onto a throwaway server with vantdb copy; vantaro runs in two directories
# whose morvalen.pg names it. While station anna edits an article in her editor, station boris
# opening it is told her name; anna's vantaro killed with SIGKILL, the lock is gone at once and
# boris edits the article; anna, started again, reads his text. Copied back to a directory, the
# cards are the demo's and texts.res checks clean.
#
#   server_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"
command -v psql >/dev/null || { echo "psql is missing: skipped"; exit 0; }

# The server, in a directory of its own that the server's user can reach, stopped at the end.
pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/vantaro-e2e-pg-XXXXXX")
trap '"$root/scripts/pg-scratch" stop "$pg_dir" >/dev/null 2>&1 || rm -rf "$pg_dir"; e2e_cleanup' EXIT
server_conn=$("$root/scripts/pg-scratch" start "$pg_dir")
psql -q "$server_conn" -c "CREATE DATABASE vantaro" >/dev/null
conn="$server_conn dbname=vantaro"

VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null
"$vantdb" create --database "$conn" >/dev/null
"$vantdb" copy "$tmp/demo" --to-database "$conn" > "$tmp/copied.txt" ||
  fail "the copy onto the server failed: $(cat "$tmp/copied.txt")"
grep -qF "copied: the copy holds what the source holds" "$tmp/copied.txt" || fail "the copy's counts"

# Two stations: the demo's files without its database and store, the network mode, morvalen.pg.
mkdir -p "$tmp/in"
for station in anna boris; do
  cp -r "$tmp/demo" "$tmp/$station"
  rm -f "$tmp/$station/morvalen.db" "$tmp/$station/morvalen.lck" "$tmp/$station/texts.res"
  printf '1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\n\r\n' > "$tmp/$station/morvalen.env"
  echo "$conn" > "$tmp/$station/morvalen.pg"
  # Each station's editor adds a line; anna's then waits until the test lets it go.
  {
    echo '#!/bin/sh'
    echo "printf '%s\\r\\n' 'Added on $station.' >> \"\$1\""
    if [ $station = anna ]; then
      echo "touch '$tmp/in/anna-editing'"
      echo "while [ ! -e '$tmp/in/go' ]; do sleep 0.1; done"
    fi
  } > "$tmp/in/$station-editor.sh"
  chmod +x "$tmp/in/$station-editor.sh"
  printf '%s\r\n' "$tmp/in/$station-editor.sh" > "$tmp/$station/c/Morvalen.cfg"
done

on() { tmux -L "$socket" capture-pane -p -t "$1"; }
to() { local s=$1; shift; tmux -L "$socket" send-keys -t "$s" "$@"; }
wait_on() {
  for _ in $(seq 1 100); do
    on "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  echo "--- screen of $1 ---" >&2
  on "$1" >&2
  fail "$1's screen never showed: $2"
}
wait_gone() {
  for _ in $(seq 1 100); do
    on "$1" | grep -qF -- "$2" || return 0
    sleep 0.1
  done
  echo "--- screen of $1 ---" >&2
  on "$1" >&2
  fail "$1's screen kept showing: $2"
}
start_station() {
  rm -f "$tmp/$1.exit"
  tmux -L "$socket" -f /dev/null new-session -d -s "$1" -x 80 -y 25 \
    "cd '$tmp/$1' && VANTARO_STATION=$1 VANTARO_DRIVE_C='$tmp/$1/c' '$build/shell/vantaro'; echo \$? > '$tmp/$1.exit'; sleep 30"
  wait_on "$1" "About"
  to "$1" Enter
  wait_gone "$1" "About"
}
# The article "Ссылка на статью" (16) of the topic of links, through its card list.
open_article() {
  to "$1" F10 Enter
  wait_on "$1" "Гипертекстовые ссылки"
  to "$1" Down Down Down Enter
  wait_on "$1" "Всего статей"
  to "$1" "Ссы"
  sleep 0.3
  to "$1" Enter
}
edit_article() { to "$1" F10 Right Right Right Enter; sleep 0.2; to "$1" Down Down Down Down Down Down Enter; }

stop_tmux
start_station anna
start_station boris
open_article anna
wait_on anna "Ссылка на статью / How"
edit_article anna
for _ in $(seq 1 100); do [ -e "$tmp/in/anna-editing" ] && break; sleep 0.1; done
[ -e "$tmp/in/anna-editing" ] || fail "anna's editor did not start"

# Her editor runs: the article's row is hers, and boris is told whose it is.
open_article boris
wait_on boris "anna"
to boris Escape
# The article then cannot be shown (string 206, "not found"), and the card list comes back.
wait_on boris "Данные недоступны"
to boris Enter
wait_on boris "Статья не найдена."
to boris Escape
wait_on boris "Всего статей"

# anna's station dies; the server ends her connection and the lock with it.
pane=$(tmux -L "$socket" list-panes -t anna -F '#{pane_pid}')
anna_pid=$(ps -o pid=,comm= --ppid "$pane" | awk '$2 == "vantaro" { print $1 }')
[ -n "$anna_pid" ] || fail "anna's vantaro is not running"
kill -9 "$anna_pid"
touch "$tmp/in/go"
# Well within the second a killed station's locks may take to go.
sleep 0.5
to boris Enter
wait_on boris "Ссылка на статью / How"
edit_article boris
sleep 1
to boris PgDn PgDn
wait_on boris "Added on boris."
to boris Escape
sleep 0.3
to boris Escape
sleep 0.3
to boris M-x
for _ in $(seq 1 100); do [ -s "$tmp/boris.exit" ] && break; sleep 0.1; done
[ -s "$tmp/boris.exit" ] || fail "boris's vantaro did not end"

# anna again: she reads what boris stored; her own edit was never stored.
tmux -L "$socket" kill-session -t anna
start_station anna
open_article anna
wait_on anna "Ссылка на статью / How"
to anna PgDn PgDn
wait_on anna "Added on boris."
on anna | grep -qF "Added on anna." && fail "anna's unfinished edit was stored"
to anna Escape
sleep 0.3
to anna Escape
sleep 0.3
to anna M-x
for _ in $(seq 1 100); do [ -s "$tmp/anna.exit" ] && break; sleep 0.1; done

# Back into a directory: the demo's cards, and a texts.res that checks clean.
mkdir "$tmp/back"
"$vantdb" create "$tmp/back" >/dev/null
"$vantdb" copy --from-database "$conn" "$tmp/back" > "$tmp/back.txt" ||
  fail "the copy back failed: $(cat "$tmp/back.txt")"
"$vantdb" texts check "$tmp/back" >/dev/null || fail "texts.res copied back does not check clean"
[ "$("$vantdb" cards export "$tmp/back")" = "$("$vantdb" cards export "$tmp/demo")" ] ||
  fail "the cards copied back differ from the demo's"
"$vantdb" texts get 16 "$tmp/back" | grep -qF "Added on boris." || fail "boris's text is not in the copy"
echo "ok"
