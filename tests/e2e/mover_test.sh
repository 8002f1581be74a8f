#!/usr/bin/env bash
# End to end: the Mover ("Карточки" menu, its keys in the status line) on a network engine, as a
# user meets it: two topics side by side, Ins marking and moving down, a move that withdraws the
# card from its topic and appends it with the same article number to the other, the text viewer
# on F2, group marking with "+" and "-" and the fill "*", a copy whose "All" answer stops the
# duplicate questions for the rest of that command only, a delete, and a move refused because a
# second station holds the "carts" lock, which names that station's user.
#
#   mover_test.sh BUILD_DIR SOURCE_DIR HOLD_CARTS_LOCK
set -euo pipefail

build=$1
root=$2
holder=$3
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

make_demo_with_cards <<'EOF'
Topic	ArticleNo	Title	Info1	Info2	MarkFirst	MarkSecond	Date
0	1	Радуга					2024-03-01
0	2	Алгебра					2024-03-02
0	3	pascal notes					2024-03-03
0	-5	прятать отозванная					2024-03-05
0	6	Бета					2024-03-06
1	8	Команды					2024-03-08
1	9	printer					2024-03-09
2	11	Радуга					2024-03-11
2	12	Бета					2024-03-12
2	13	zebra					2024-03-13
EOF
printf 'Текст двенадцатой статьи\n' > "$tmp/in/twelve.txt"
"$vantdb" texts put 12 "$tmp/in/twelve.txt" "$tmp/demo" --title "Бета" >/dev/null
# A network engine whose control directory is drive C.
printf '1\r\n0\r\n0\r\n0\r\n0\r\n0\r\nC:\\\r\n\r\n' > "$tmp/demo/morvalen.env"

start_vantaro
keys F10 Right Right Enter
wait_for "Перенос карточек"
keys Enter
wait_for "Mover"
wait_for "F7 Перенос"
# Topic 2 fills the left pane, topic 1 the right one; the left pane stays active.
keys F10 Enter Down Down Enter
wait_for "Темы и карточки"
keys F10 Enter Down Enter
wait_for "Клавиши и команды"

# Ins marks "zebra" and steps down; F7 moves it. Both panes are read afresh: the left one lacks
# it, the right one lists it after "printer".
keys IC
wait_for "1  topics selected"
keys F7
wait_for "Перенести отмеченные"
keys y
wait_for "0  topics selected"
screen | grep -q "Радуга.*zebra" || fail "the panes do not show the move"

# F2 shows the focused card's article ("Бета", 12) over the other pane; F2 again hides it.
keys F2
wait_for "Текст двенадцатой статьи"
keys F2
wait_for not "Текст двенадцатой статьи"

# Tab makes the right pane active: topic 0 replaces topic 1 there. Shift+Tab goes back left.
keys Tab
sleep 0.2
keys F10 Enter Enter
wait_for "О программе vantaro"
keys BTab
sleep 0.2

# "+" with the fill "*" marks every card, "-" with "*" unmarks them.
keys +
wait_for "Fill Char"
keys Tab "*" Enter
wait_for "2  topics selected"
keys -
wait_for "Fill Char"
keys Tab "*" Enter
wait_for "0  topics selected"
keys +
wait_for "Fill Char"
keys Tab "*" Enter
wait_for "2  topics selected"

# Copying both: "Бета" is asked about first; "All" adds it and "Радуга" without a second question.
# Its hot key answers in the Russian layout too: "ф" lies on the key of "a".
keys F5
wait_for "Копировать отмеченные"
keys y
wait_for "is already exist."
keys "ф"
wait_for "0  topics selected"
sleep 0.5
case $(screen) in *"is already exist."*) fail "All did not stop the questions" ;; esac
# The next command asks again; Skip adds nothing. F8 typed in the same breath as Skip counts as
# typed after the prompt closed: it asks to withdraw the focused card of the active pane ("Бета"
# of topic 2).
keys F5
wait_for "Копировать отмеченные"
keys y
wait_for "is already exist."
keys k F8
wait_for "Удалить отмеченные"
case $(screen) in *"is already exist."*) fail "Skip did not close the prompt" ;; esac
keys n
wait_for not "Удалить отмеченные"
# "n" to the copy question with F8 at once: the delete question follows, and "y" withdraws.
keys F5
wait_for "Копировать отмеченные"
keys n F8
wait_for "Удалить отмеченные"
keys y
wait_for not "Удалить отмеченные"

# Another station holds the "carts" lock: moving "pascal notes" from topic 0 changes nothing,
# and the Mover names the holder and says that the move stopped with the card left.
keys Tab
sleep 0.2
hold_carts "$holder" "Иван"
keys F7
wait_for "Перенести отмеченные"
keys y
wait_for "Locked by other user"
keys Enter
wait_for "Name user causing the error"
wait_for "Иван"
keys Enter
wait_for not "Name user causing the error"
# ... and says how far the move got.
wait_for "Перенос остановлен."
wait_for "Перенесено карточек: 0."
wait_for "Осталось: 1."
keys Enter
wait_for not "Перенос остановлен."
release_carts

keys Escape
wait_for not "Mover"
quit_vantaro

expect_card $'2\t-13\tzebra\t'  # moved: withdrawn from topic 2 ...
expect_card $'1\t13\tzebra\t'   # ... and appended to topic 1 with its article number
expect_card $'0\t12\tБета\t'    # copied with All, the duplicate titles included
expect_card $'0\t11\tРадуга\t'
expect_card $'2\t11\tРадуга\t'  # a copy leaves the source card in place
expect_card $'2\t-12\tБета\t'   # deleted
expect_card $'0\t3\tpascal notes\t'  # the refused move kept it ...
if "$vantdb" cards export "$tmp/demo" | grep -q $'^2\t3\t'; then
  fail "the move refused by the lock appended the card"  # ... and added it nowhere
fi
expect_indexes_in_step
echo "ok"
