#!/usr/bin/env bash
# End to end: the two searches through their indexes, as a user meets them. On a database made
# by `vantdb create` and filled by `vantdb cards import` and `texts put`: Shift+F3 lists the cards
# of the articles whose text holds a word beginning with each word typed (not the target of a
# link), the article opens at the first one with the words in the found colour; a card that
# sqlite3 writes while the program runs is found by F3 at once; `vantdb index check` is clean
# afterwards.
#
#   search_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

make_demo_with_cards <<'EOF'
Topic	ArticleNo	Title	Info1	Info2	MarkFirst	MarkSecond	Date
0	1	Морские карты					2024-03-01
0	2	Горные тропы					2024-03-02
1	3	Речные пристани					2024-03-03
1	1	Морские карты, второй раз					2024-03-04
EOF
{
  for i in $(seq 1 30); do echo "строка $i без нужного слова"; done
  echo "Здесь стоит {маяк|lighthouse} у самого берега."
  echo "Ещё один МАЯКА нет."
  for i in $(seq 1 30); do echo "хвост $i"; done
} > "$tmp/in/first.txt"
printf 'Тропа к {вершине|lighthouse} маяк\n' > "$tmp/in/second.txt"
printf 'Пристань и lighthouse\n' > "$tmp/in/third.txt"
"$vantdb" texts put 1 "$tmp/in/first.txt" "$tmp/demo" --title "Карты" >/dev/null 2>&1
"$vantdb" texts put 2 "$tmp/in/second.txt" "$tmp/demo" --title "Тропы" >/dev/null 2>&1
"$vantdb" texts put 3 "$tmp/in/third.txt" "$tmp/demo" --title "Пристани" >/dev/null 2>&1

start_vantaro

# Shift+F3: both cards of article 1 (their titles differ) and the card of article 2; not article
# 3, whose "lighthouse" is its own text while the others' is a link's target.
keys S-F3
wait_for "Введите слова"
keys "маяк" Enter
wait_for "Всего статей: 3"
wait_for "Горные тропы"
wait_for "Морские карты, второй раз"
case $(screen) in *"Речные пристани"*) fail "an article without the word is listed" ;; esac

# "Морские карты" (typed to: the list starts with "Горные тропы") opens its article where the word
# stands: line 31 of the text is the window's top row.
keys "Мор" Enter
wait_for "Здесь стоит маяк у самого берега."
top=$(screen | grep -n "Здесь стоит маяк" | head -1 | cut -d: -f1)
[ "$top" -le 4 ] || fail "the first hit is not at the top of the article window (row $top)"
# The words are in the found colour: the cells of "маяк" differ from the text around them.
coloured=$(tmux -L "$socket" capture-pane -e -p -t e2e | grep "Здесь стоит" | head -1)
case $coloured in *"стоит "$'\e'*"маяк"*) ;; *) fail "the word is not coloured: $coloured" ;; esac
keys Escape
wait_for not "Здесь стоит"

# A card written by another program while vantaro runs is found by F3 at once.
sqlite3 "$tmp/demo/morvalen.db" \
  "INSERT INTO carts (Topic, ArticleNo, Title) VALUES (2, 9, 'Маячная служба')"
keys F3
wait_for "Введите текст"
keys C-y "маяч" Enter
wait_for "Маячная служба"
keys Escape
wait_for not "Маячная служба"

quit_vantaro
check=$("$vantdb" index check "$tmp/demo" 2>&1) || fail "vantdb index check: $check"
case $check in *"title index: 5 cards, ok"*) ;; *) fail "index check says: $check" ;; esac
echo "ok"
