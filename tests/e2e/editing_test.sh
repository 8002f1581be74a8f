#!/usr/bin/env bash
# End to end: the author's tools in the article window, on the demo. A span marked with F9,
# Alt+B and Alt+K becomes a link through Ctrl+L and survives reopening, its reference in the
# target's list; deleting it keeps the text; copy mode copies a mark into the clipboard window,
# which is saved to a file; the text search colours every occurrence; an external editor set
# through the menu adds a link; a private addition is titled after its article and keeps what
# the editor wrote; a span marked with the right mouse button becomes a link too.
#
#   editing_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null

open_markup_article() {
  keys F10 Enter
  wait_for "Гипертекстовые ссылки"
  keys Down Down Down Enter
  wait_for "Всего статей"
  keys "Ссы"
  sleep 0.3
  keys Enter
  wait_title "Ссылка на статью"
}
# The n-th item (0-based) of the menu "Статья" or "Окно".
article_menu() { keys F10 Right Right Right Enter; sleep 0.2; for _ in $(seq 1 "$1"); do keys Down; done; keys Enter; }
window_menu() { keys F10 Right Right Right Right Enter; sleep 0.2; for _ in $(seq 1 "$1"); do keys Down; done; keys Enter; }
close_all() { keys Escape; sleep 0.3; keys Escape; wait_for not "Всего статей"; }

# The editor stands in for the user's: it appends a line with a new link to the work file.
mkdir -p "$tmp/in"
cat > "$tmp/in/editor.sh" <<'EOF'
#!/bin/sh
printf '%s\r\n' 'Added: {the overview|overview}.' >> "$1"
EOF
chmod +x "$tmp/in/editor.sh"

start_vantaro
open_markup_article

# F9, Alt+B on "Ссылка", five cells right, Alt+K, Enter: the mark in light red on blue.
keys F9
sleep 0.2
keys M-b Right Right Right Right Right M-k
sleep 0.2
keys Enter
wait_coloured "<91><44>Ссылка<30>"
keys C-l
wait_for "Статьи:"
keys "Working"
sleep 0.3
keys Enter
wait_for not "Статьи:"
wait_coloured "Ссылка<30>"
close_all
quit_vantaro
"$vantdb" texts get 16 "$tmp/demo" | head -1 | grep -qF '{Ссылка|editor-config} на статью' ||
  fail "the new link is not stored: $("$vantdb" texts get 16 "$tmp/demo" | head -1)"

# Reopened, the link is there and leads to its target, whose reference list names the article.
stop_tmux
start_vantaro
open_markup_article
wait_coloured "Ссылка<30>"
keys Enter
wait_title "Working directory and editor"
article_menu 5
wait_for "Searching card titles"
screen | grep -qF "║ Ссылка на статью" || fail "the reference list lacks the new referrer"
keys Escape
wait_for not "Searching card titles"
keys BSpace
wait_title "Ссылка на статью"

# Deleting the link ("Вид текста" -> "Удалить ссылку", Yes): its text stays, uncoloured.
window_menu 1
wait_for "Удалить ссылку"
keys Down Down Down Down Enter
wait_for "Удалить текущую ссылку"
keys Enter
wait_for not "Удалить текущую ссылку"
wait_coloured "<30>Ссылка на статью / How"

# Copy mode, a mark over "Ссылка", copied; the clipboard window shows it; saved to a file.
article_menu 0
sleep 0.2
keys F9
sleep 0.2
keys M-b Right Right Right Right Right M-k
sleep 0.2
keys Enter
article_menu 1
sleep 0.3
window_menu 2
wait_for "Clipboard"
screen | grep -q "║Ссылка  " || fail "the clipboard window does not show the copy"
keys M-F3
wait_for not "Clipboard"
article_menu 2
wait_for "ведите полное имя файла"
keys BSpace "$tmp/clip.txt" Enter
wait_for not "ведите полное имя файла"
[ "$(head -c 12 "$tmp/clip.txt" 2>/dev/null)" = "Ссылка" ] || fail "the saved clipboard is: $(cat "$tmp/clip.txt" 2>/dev/null)"

# The text search: every "target" on the screen in white on cyan.
article_menu 4
wait_for "Найти:"
keys target Enter
wait_for not "Найти:"
for _ in $(seq 1 100); do
  shown=$(screen | grep -o 'target' | wc -l)
  found=$(coloured | grep -o '<97>target' | wc -l)
  [ "$shown" -gt 1 ] && [ "$found" = "$shown" ] && break
  sleep 0.1
done
[ "$shown" -gt 1 ] && [ "$found" = "$shown" ] || fail "$found of $shown occurrences coloured"

# The external editor, named through "Настройка" -> "Редактор...": its new link shows.
keys F10 Right Right Right Right Right Enter Enter
wait_for "Редактор"
sleep 0.3
keys -l "$tmp/in/editor.sh"
keys Enter
wait_for not "Введите путь"
grep -qF "$tmp/in/editor.sh" "$tmp/demo/c/Morvalen.cfg" || fail "the editor's path is not kept"
article_menu 6
sleep 1
keys PgDn PgDn
wait_coloured "<30>Added: <93>the overview<30>."

# The private addition: titled after its article; the editor's line stays after reopening.
article_menu 7
wait_for 'Дополнение к "Ссылка на статью"'
screen | sed -n 3p | grep -qF 'Дополнение к "Ссылка на статью"' || fail "the addition's title: $(screen | sed -n 3p)"
article_menu 6
wait_for "Added: the overview."
keys Escape
wait_title "Ссылка на статью"
close_all

# The deleted link's reference is gone from its target's list; the overview's stays.
keys F10 Enter Enter
wait_for "Всего статей"
keys "Wor"
sleep 0.3
keys Enter
wait_title "Working directory and editor"
article_menu 5
wait_for "║ Что такое vantaro"
screen | grep -qF "║ Ссылка на статью" && fail "the deleted link's reference is still listed"
keys Escape
wait_for not "║ Что такое vantaro"
close_all
quit_vantaro
"$vantdb" texts get 16 "$tmp/demo" | grep -qF 'Added: {the overview|overview}.' || fail "the edited text is not stored"
! "$vantdb" texts get 16 "$tmp/demo" | grep -qF '{Ссылка|' || fail "the deleted link is still stored"

stop_tmux
start_vantaro
open_markup_article
article_menu 7
wait_for 'Дополнение к "Ссылка на статью"'
wait_for "Added: the overview."
keys Escape
wait_title "Ссылка на статью"

# The right mouse button held from "х" of "хранимом" (screen column 6, row 6, in SGR terms) and
# released with the mouse just right of its last letter marks the word; Ctrl+L links it.
row=6
screen | sed -n "${row}p" | grep -qF "║ В хранимом тексте" || fail "row $row is not the expected line"
keys -l $'\e[<2;6;6M'
sleep 0.1
keys -l $'\e[<34;10;6M'
sleep 0.1
keys -l $'\e[<34;14;6M'
sleep 0.1
keys -l $'\e[<2;14;6m'
wait_coloured "<91><44>хранимом<30>"
keys C-l
wait_for "Статьи:"
keys "Working"
sleep 0.3
keys Enter
wait_for not "Статьи:"
wait_coloured "<93>хранимом<30>"
close_all
quit_vantaro
"$vantdb" texts get 16 "$tmp/demo" | grep -qF 'В {хранимом|editor-config} тексте' || fail "the mouse-marked link is not stored"

# Deleting all links ("Вид текста" -> "Удалить все ссылки", OK): the text stays, no link is
# left, and the articles they led to no longer list this one among their referrers.
stop_tmux
start_vantaro
open_markup_article
window_menu 1
wait_for "Удалить все ссылки"
keys Down Down Down Down Down Enter
wait_for "OK"
keys Enter
wait_for not "Удалить все ссылки"
for _ in $(seq 1 100); do coloured | grep -q '<93>' || break; sleep 0.1; done
coloured | grep -q '<93>' && fail "a link is still coloured after deleting all"
keys Escape
wait_for "Всего статей"
keys BSpace BSpace BSpace "Пер"
sleep 0.3
keys Enter
wait_title "Переход по ссылке"
article_menu 5
wait_for "║ Что такое vantaro"
screen | grep -qF "║ Ссылка на статью" && fail "a deleted link's reference is still listed"
keys Escape
wait_for not "║ Что такое vantaro"
close_all
quit_vantaro
stored=$("$vantdb" texts get 16 "$tmp/demo")
case $stored in *"{"*) fail "markup is left after deleting all links" ;; esac
case $stored in *"В хранимом тексте"*"Back to the overview, or on to following links."*) ;;
  *) fail "deleting all links lost text: $stored" ;; esac
expect_indexes_in_step
echo "editing: ok"
