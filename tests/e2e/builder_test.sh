#!/usr/bin/env bash
# End to end: the builder tulmeso as a new user meets it on the demo. From vantaro's menu
# "Настройка" -> "Редактор тем и статей..." it adds a topic, makes a new article with a link to an
# existing one in that topic and in a second one, its text written in the external editor; back
# in vantaro the topic is in the menu, its card opens the article, the link leads to its target
# and the target's references list the new article. Then the builder renames the card, which
# shows in both topics, and refuses to remove a topic that holds cards. On a network engine, a
# second station holding the "carts" lock makes the builder name that station's user.
#
#   builder_test.sh BUILD_DIR SOURCE_DIR HOLD_CARTS_LOCK
set -euo pipefail

build=$1
root=$2
holder=$3
# shellcheck source=e2e_lib.sh
. "$root/tests/e2e/e2e_lib.sh"

VANTARO_DEMO_DIR="$tmp/demo" VANTARO_DEMO_NO_RUN=1 "$root/scripts/make-demo" "$build" >/dev/null

# The editor stands in for the user's: it writes the article, a link to "Ссылка на статью"
# (named "markup") included.
mkdir -p "$tmp/in"
cat > "$tmp/in/editor.sh" <<'EOF'
#!/bin/sh
printf '%s\r\n' 'Редактор тем и статей пишет статьи.' '' 'Как пишется {ссылка на статью|markup}.' > "$1"
EOF
chmod +x "$tmp/in/editor.sh"

# The menu "Настройка" (the sixth) and its n-th item from the bottom (1 the last).
settings_item() {
  keys F10 Left Left Enter
  wait_for "Редактор тем и статей..."
  for _ in $(seq 2 "$1"); do keys Up; done
  keys Up Enter
}
start_builder() {
  settings_item 1
  wait_for "Карточки статьи  Выход"
}
end_builder() {
  keys M-x
  wait_for "Поиск  Карточки  Статья"
}
# Opens topic number $1 of vantaro's menu "Темы" and waits for its card list.
open_topic() {
  keys F10 Enter
  wait_for "Выход             Alt-X"
  for _ in $(seq 1 "$1"); do keys Down; done
  keys Enter
  wait_for "Заголовок статьи"
}

start_vantaro
# The editor is set as a user sets it: "Настройка" -> "Редактор...".
settings_item 5
wait_for "Введите путь"
keys -l "$tmp/in/editor.sh"
keys Enter
wait_for not "Введите путь"

# --- The builder: a topic, then an article in it and in "Гипертекстовые ссылки" ---------------
start_builder
keys F2
wait_for "4 Search and results"
keys M-l
wait_for "Новая тема"
keys Tab
keys -l "Редактор тем"
keys Enter
wait_for "5 Редактор тем"
keys Escape
wait_for not "Переименовать"

keys F3
wait_for "Новая статья: карточка"
keys -l "Статья о редакторе"
keys Tab
keys -l "Инструмент"
keys Enter
wait_for "Новая статья: темы"
keys End Enter Up Up Enter Tab
wait_for "5 Редактор тем;3 Гипертекстовые ссылки;"
keys Enter
wait_for "statya-o-redaktore"
# The text in the editor: the third of the radio buttons.
keys Tab Tab Down Down Enter
wait_for "записана, карточки в"
keys Enter
wait_for not "записана"
end_builder

# --- Back in vantaro: the topic, its card, the article, its link and the target's references ---
open_topic 5
wait_for "Статья о редакторе"
keys Enter
wait_title "Статья о редакторе"
wait_for "Редактор тем и статей пишет статьи."
keys Tab Enter
wait_title "Ссылка на статью"
wait_for not "Статья о редакторе"
keys F10 Right Right Right Enter
wait_for "Обратные ссылки"
keys Down Down Down Down Down Enter
wait_for "Статья о редакторе"
keys Escape
sleep 0.3
keys Escape
sleep 0.3
keys Escape
wait_for not "Заголовок статьи"

# --- The builder renames the card: both topics show the new title ------------------------------
start_builder
keys F4
wait_for "Карточки статьи: выберите статью"
keys -l "стат"
sleep 0.3
keys Enter
wait_for "Статья "
wait_for "темы 3, 5"
keys -l "Статья о редакторе тем"
keys Enter
wait_for "изменены"
keys Enter
wait_for not "изменены"

# A topic that holds cards is not removed.
keys F2
wait_for "5 Редактор тем"
keys Down Down Down M-e
wait_for "Удалить тему 3"
keys y
wait_for "удалить нельзя"
keys Enter
keys Escape
wait_for not "Переименовать"
end_builder

open_topic 5
wait_for "Статья о редакторе тем"
keys Escape
wait_for not "Заголовок статьи"
open_topic 3
wait_for "Статья о редакторе тем"
keys Escape
wait_for not "Заголовок статьи"
quit_vantaro
"$build/tools/vantres/vantres" strings "$tmp/demo/NameCol.col" | grep -q "ипертекстовые ссылки" ||
  fail "the topic with cards was removed"
for topic in 3 5; do
  "$vantdb" cards export "$tmp/demo" | grep -q "^$topic"$'\t[0-9]*\tСтатья о редакторе тем\tИнструмент\t' ||
    fail "no card of the new article in topic $topic"
done

# --- A second station holds the "carts" lock: the builder names its user -----------------------
printf '1\r\n0\r\n0\r\n0\r\n0\r\n0\r\nC:\\\r\n\r\n' > "$tmp/demo/morvalen.env"
hold_carts "$holder" "Иван"
start_vantaro
start_builder
keys F2
wait_for "5 Редактор тем"
keys M-l
wait_for "Новая тема"
keys Tab
keys -l "Запертая"
keys Enter
wait_for "Locked by other user"
wait_for "Иван"
keys Enter
wait_for not "Иван"
keys Escape
sleep 0.3
keys Escape
wait_for not "Переименовать"
end_builder
release_carts
quit_vantaro
if "$build/tools/vantres/vantres" strings "$tmp/demo/NameCol.col" | grep -q "апертая"; then
  fail "the topic refused by the lock was written"
fi
expect_indexes_in_step
echo "ok"
