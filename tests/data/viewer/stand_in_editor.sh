#!/bin/sh
# A stand-in for the external editor in the article view's tests. It takes the work file as its
# one argument and edits it as a user would: the word "editor" becomes a link to the article
# named "b", and the editor leaves a backup file beside it, as many editors do. With any other
# number of arguments it changes nothing and fails.
[ "$#" -eq 1 ] || exit 3
work="$1"
cp "$work" "${work%.tmp}.BAK" || exit 4
sed 's/editor/{editor|b}/' "${work%.tmp}.BAK" > "$work" || exit 5
exit 0
