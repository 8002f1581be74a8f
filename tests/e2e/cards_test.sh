#!/usr/bin/env bash
# End to end: the cards of a topic and of a search, as a user meets them. On a database made by
# `vantdb cards import` (equal titles, withdrawn cards, Cyrillic and Latin titles): the topic
# list in title order with its count line, typing the start of a title in either case, a mark
# typed in the other keyboard layout stored as its Latin letter, F3 with a small Latin "p"
# finding "Р" and "р", equal titles once in the hits, F4 after a search that found nothing, and
# an article written to a file with CR LF.
#
#   cards_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

make_demo_with_cards <<'EOF'
Topic	ArticleNo	Title	Info1	Info2	MarkFirst	MarkSecond	Date
0	1	Радуга	Обзор		1		2024-03-01
0	2	Алгебра			A		2024-03-02
0	3	pascal notes	Latin		1		2024-03-03
0	4	Радуга	вторая				2024-03-04
0	-5	прятать отозванная					2024-03-05
0	6	Бета					2024-03-06
0	7	zebra					2024-03-07
1	8	Команды					2024-03-08
1	9	printer					2024-03-09
1	-10	радуга отозванная					2024-03-10
EOF
printf 'Радуга: первая строка\nвторая line\n\nконец\n' > "$tmp/in/article.txt"
for n in 1 2 3 4 6 7 8 9; do
  "$vantdb" texts put "$n" "$tmp/in/article.txt" "$tmp/demo" --title "Статья $n" >/dev/null
done

start_vantaro

# The first topic: its live cards in byte order of their titles (Latin first), both equal
# titles, the count line; no withdrawn card.
keys F10 Enter Enter
wait_for "Всего статей: 6"
listing=$(screen)
order=$(echo "$listing" | grep -oE 'pascal notes|zebra|Алгебра|Бета|Радуга' | tr '\n' ' ')
[ "$order" = "pascal notes zebra Алгебра Бета Радуга Радуга " ] || fail "topic order: $order"
case $listing in *"отозванная"*) fail "a withdrawn card is listed" ;; esac

# Typing the start of a title focuses it; Enter opens it and closing the article brings the list
# back on the same card, which Enter opens again. "z" must pass "pascal notes", whose small "p" folds to the Cyrillic Р.
keys z
sleep 0.3
keys Enter
wait_for "Статья 7"
keys Escape
wait_for "Всего статей: 6"
keys Enter
wait_for "Статья 7"
keys Escape
wait_for "Всего статей: 6"
keys BSpace "бе"
sleep 0.3
keys Enter
wait_for "Статья 6"
keys Escape
wait_for "Всего статей: 6"

# Tab, Tab: the first mark column, on the card of Бета. "з" lies on the key of "p": the card
# keeps a Latin "p" in its table row.
keys Tab Tab "з"
wait_for "Всего статей: 6"
# F4 over a running card list opens no list on top of it: one Esc ends it.
keys F4
sleep 0.3
keys Escape
wait_for not "Всего статей"

# F3 with "p": titles with "Р" and "р", an equal title once, no withdrawn card, no "zebra".
keys F3
wait_for "Введите текст"
keys p Enter
wait_for "Всего статей: 4"
for title in "pascal notes" printer Алгебра; do
  screen | grep -qF -- "$title" || fail "the hits lack $title"
done
[ "$(rows_with Радуга)" = 1 ] || fail "equal titles are not listed once in the hits"
case $(screen) in *zebra* | *"отозванная"*) fail "a wrong hit is listed" ;; esac

# Print on the focused hit ("pascal notes"), to a file: its lines with CR LF, UTF-8.
keys Tab Tab Tab Tab Tab Enter
wait_for "Write to ?"
keys f
wait_for "Введите полное имя файла"
keys End "out.txt" Enter
wait_for "Всего статей: 4"
[ -f "$tmp/demo/c/out.txt" ] || fail "the article was not written to C:\\out.txt"
printf 'Радуга: первая строка\r\nвторая line\r\n\r\nконец\r\n' | cmp -s - "$tmp/demo/c/out.txt" ||
  fail "the written article differs: $(od -c "$tmp/demo/c/out.txt" | head -5)"
keys Escape
wait_for not "Всего статей"

# A search that finds nothing keeps the last hits for F4.
keys F3
wait_for "Введите текст"
keys BSpace BSpace "qqq" Enter
wait_for "Нет статей с таким контекстом."
keys Escape
wait_for not "Нет статей"
keys F4
wait_for "Всего статей: 4"
keys Escape
wait_for not "Всего статей"

quit_vantaro
expect_card $'0\t6\tБета\t\t\tp\t'
expect_card $'0\t7\tzebra\t\t\t\t\t2024-03-07'
expect_indexes_in_step
echo "ok"
