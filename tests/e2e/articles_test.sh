#!/usr/bin/env bash
# End to end: reading the demo's articles as a user does. A card opens its article under its
# title; the links show in their colours (yellow on cyan, the current one yellow on blue); Tab,
# Shift+Tab and Enter walk and follow them; Alt+Left, Alt+Right and Backspace go back and
# forward to the same link; the reference list names the referring articles and opens one;
# Esc brings the topic list back on the same card; the mouse picks a link and a double click
# follows it; articles stored by `vantdb texts put` link to each other after `links rebuild`;
# a damaged texts.res gives a message and the program goes on.
#
#   articles_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
root=$2
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null

# The text of the current link: the cells in yellow on blue.
current_link() { coloured | grep -o '<93><44>[^<]*' | head -1 | sed 's/^<93><44>//; s/ *$//'; }
expect_current() {
  for _ in $(seq 1 50); do
    [ "$(current_link)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the current link is \"$(current_link)\", not \"$1\""
}
# A mouse event in the SGR form at the 1-based screen column and row: press and release.
click() { keys -l $'\e[<0;'"$1;$2"'M' $'\e[<0;'"$1;$2"'m'; }

open_topic_card() {
  keys F10 Enter
  wait_for "Гипертекстовые ссылки"
  keys Down Down Down Enter
  wait_for "Всего статей"
  keys "$1"
  sleep 0.3
  keys Enter
}

# After the message, the window that opened on the blank text and its topic list, closed.
close_damaged() {
  wait_title "Переход по ссылке"
  keys Escape
  wait_for "Всего статей"
  keys Escape
  wait_for not "Всего статей"
  quit_vantaro
}

start_vantaro
open_topic_card "Пер"
wait_title "Переход по ссылке"
# A new window has nowhere to go back or forward to: both commands greyed on the status line.
wait_coloured "<90> Alt-← Назад  Alt-→ Вперёд <30>"

# The first link opens current (yellow on blue); Tab makes the two-line one current and the
# first shows in the link colour (yellow on cyan).
expect_current "Назад и вперёд"
keys Tab
expect_current "ведёт к описанию"
# The terminal may show a frame in parts while the machine is busy: wait for the whole of it.
wait_coloured '<93>Назад и вперёд<30>'
wait_coloured '<93><44>разметки ссылок'
keys BTab
expect_current "Назад и вперёд"
keys Tab
expect_current "ведёт к описанию"

# Enter follows; back, forward and Backspace return to the same link.
keys Enter
wait_title "Ссылка на статью"
wait_coloured "<31>Alt-←<30> Назад <90> Alt-→ Вперёд <30>"
keys M-Left
wait_title "Переход по ссылке"
expect_current "ведёт к описанию"
wait_coloured "<90> Alt-← Назад <30> <31>Alt-→<30> Вперёд"
keys M-Right
wait_title "Ссылка на статью"
keys BSpace
wait_title "Переход по ссылке"
expect_current "ведёт к описанию"

# The reference list of "Переход по ссылке": the three articles whose links lead here.
keys F10 Right Right Right Enter
wait_for "Обратные ссылки"
keys Down Down Down Down Down Enter
wait_for "Что такое vantaro"
wait_for "Назад и вперёд по истории"
keys Down Enter
wait_title "Ссылка на статью"
keys BSpace
wait_title "Переход по ссылке"

# The mouse: a click on a link's text makes it current, a double click follows it. The link
# "Назад и вперёд" lies on the article's line 12, the screen's row 15 (the text starts in column 3).
row=$(screen | grep -n 'рассказывает статья Назад' | head -1 | cut -d: -f1)
col=$(screen | sed -n "${row}p" | sed 's/Назад и вперёд.*//' | wc -m)
click $((col + 1)) "$row"
expect_current "Назад и вперёд"
click $((col + 1)) "$row"
click $((col + 1)) "$row"
wait_title "Назад и вперёд по истории"
keys BSpace
wait_title "Переход по ссылке"

# Esc closes the window: the topic list again, its card "Переход по ссылке" focused.
keys Escape
wait_for "Всего статей"
wait_coloured '<93><46> Переход по ссылке'
keys Escape
wait_for not "Всего статей"
quit_vantaro
stop_tmux

# Two articles stored with `vantdb texts put`, the first linking to the second before the
# second has its name: the link resolves at `links rebuild`, so the second lists the first.
mkdir -p "$tmp/in"
printf 'Первая\n\nСм. {вторую статью|second}.\n' > "$tmp/in/first.txt"
printf 'Вторая\n\nНазад к {первой|first}.\n' > "$tmp/in/second.txt"
"$vantdb" texts put 40 "$tmp/in/first.txt" "$tmp/demo" --title "Первая статья" --name first >/dev/null 2>&1
"$vantdb" texts put 41 "$tmp/in/second.txt" "$tmp/demo" --title "Вторая статья" --name second >/dev/null
"$vantdb" links rebuild "$tmp/demo" >/dev/null 2>&1
printf 'Topic\tArticleNo\tTitle\tInfo1\tInfo2\tMarkFirst\tMarkSecond\tDate\n3\t40\tПервая статья\t\t\t\t\t2024-01-01\n3\t41\tВторая статья\t\t\t\t\t2024-01-02\n' > "$tmp/in/cards.tsv"
"$vantdb" cards import "$tmp/in/cards.tsv" "$tmp/demo" >/dev/null
start_vantaro
open_topic_card "Перв"
wait_title "Первая статья"
expect_current "вторую статью"
keys Enter
wait_title "Вторая статья"
keys F10 Right Right Right Enter
wait_for "Обратные ссылки"
keys Down Down Down Down Down Enter
wait_for "║ Первая статья"
keys Escape
wait_for not "║ Первая статья"
keys Escape
wait_for "Всего статей"
keys Escape
wait_for not "Всего статей"
quit_vantaro
stop_tmux

# A damaged texts.res: its records overwritten with garbage. Opening the article shows a
# message, and the program goes on and ends normally.
size=$(stat -c %s "$tmp/demo/texts.res")
head -c "$size" /dev/zero | tr '\0' '\377' > "$tmp/demo/texts.res.bad"
mv "$tmp/demo/texts.res.bad" "$tmp/demo/texts.res"
start_vantaro
open_topic_card "Перех"
wait_for 'повреждён'
keys Escape
wait_for not 'повреждён'
close_damaged

# Cut short as well: the same message, no crash.
stop_tmux
VANTARO_DEMO_DIR="$tmp/demo2" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null
truncate -s 100 "$tmp/demo2/texts.res"
rm -rf "$tmp/demo"
mv "$tmp/demo2" "$tmp/demo"
start_vantaro
open_topic_card "Перех"
wait_for 'повреждён'
keys Escape
wait_for not 'повреждён'
close_damaged
echo "articles: ok"
