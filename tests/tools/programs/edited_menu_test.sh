#!/usr/bin/env bash
# End to end: the demo's Morvalen.mnu decompiled, a menu text changed in the script, compiled
# again: vantaro shows the new text on its menu bar, and the old one is gone.
#
#   edited_menu_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=../../e2e/e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"
vantres=$build/tools/vantres/vantres

VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null
"$vantres" decompile "$tmp/demo/Morvalen.mnu" -o "$tmp/menu.vrs"
grep -q '^  submenu "~П~оиск" {$' "$tmp/menu.vrs" || fail "the script has no submenu \"~П~оиск\""
sed -i 's/^  submenu "~П~оиск" {$/  submenu "~И~скать" {/' "$tmp/menu.vrs"
"$vantres" compile "$tmp/menu.vrs" -o "$tmp/demo/Morvalen.mnu"

start_vantaro
row1=$(screen | sed -n 1p)
case $row1 in *"Темы"*"Искать"*"Карточки"*) ;; *) fail "row 1 lacks the new text: $row1" ;; esac
case $row1 in *"Поиск"*) fail "row 1 still shows the old text: $row1" ;; esac
# The renamed menu opens with its items: F10 and Enter open the first menu, Right the next.
keys F10 Enter
wait_for "Гипертекстовые ссылки"
keys Right
wait_for "Найти статью"
keys Escape
wait_for not "Найти статью"
quit_vantaro
