#!/usr/bin/env bash
# End to end: sets up the demo as `make demo` does, in a temporary directory, runs vantaro in a
# private tmux server and checks what a user sees: the About dialog over the desktop picture,
# the menus under F10, the help window under F1, and Alt-X ending the program with exit code 0.
#
#   demo_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null

tmux -L "$socket" -f /dev/null new-session -d -s e2e -x 80 -y 25 \
  "cd '$tmp/demo' && VANTARO_DRIVE_C='$tmp/demo/c' '$build/shell/vantaro'; echo \$? > '$tmp/exit'; sleep 30"

# The About dialog comes first, over the desktop picture.
wait_for "About"
wait_for "Version 1.0"
row2=$(screen | sed -n 2p)
case $row2 in *"░░░▒"*) ;; *) fail "row 2 does not show the desktop picture: $row2" ;; esac
row1=$(screen | sed -n 1p)
case $row1 in *"Темы"*"Поиск"*) ;; *) fail "row 1 is not the menu bar: $row1" ;; esac
tmux -L "$socket" send-keys -t e2e Enter
wait_for not "About"

# F1 shows the help topic of the desktop when the demo has its help file.
if [ -f "$tmp/demo/Morvalen.hlp" ]; then
  tmux -L "$socket" send-keys -t e2e F1
  wait_for "Справочная база статей"
  tmux -L "$socket" send-keys -t e2e Escape
  wait_for not "Справочная база статей"
fi

# F10 opens the first menu, with the topics of NameCol.col; Right goes on to the next one.
tmux -L "$socket" send-keys -t e2e F10 Enter
wait_for "Гипертекстовые ссылки"
tmux -L "$socket" send-keys -t e2e Right
wait_for "Найти статью"
tmux -L "$socket" send-keys -t e2e Escape
wait_for not "Найти статью"

# F3 searches the titles and shows the hits; F4 shows them again, and Esc ends that list for good
# (the key F4 goes on to the views afterwards: nothing may turn it into the command again).
tmux -L "$socket" send-keys -t e2e F3
wait_for "Введите текст"
tmux -L "$socket" send-keys -t e2e p Enter
wait_for "Всего статей"
tmux -L "$socket" send-keys -t e2e Escape
wait_for not "Всего статей"
tmux -L "$socket" send-keys -t e2e F4
wait_for "Всего статей"
tmux -L "$socket" send-keys -t e2e Escape
wait_for not "Всего статей"

# The status line's Alt-X ends the program normally.
quit_vantaro
echo "ok"
