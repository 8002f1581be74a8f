#!/usr/bin/env bash
# Installing and packaging a build: `cmake --install` (what `make install` runs) under DESTDIR
# puts the programs, the man pages and the demo's sources in place, and `vantdb demo` finds the
# sources from there; scripts/make-deb (what `make deb` runs) makes a package that, unpacked into
# a temporary root, runs `vantaro --version` and makes the demo with `vantdb demo`.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$1
root=$2
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"
version=$("$build/shell/vantaro" --version | sed -n 's/^vantaro //p')
programs=(vantaro vantset vantdb vantres vekodra backbin tulmeso)
demo_files=(Morvalen.stl Morvalen.mnu Morvalen.hlp Back.bin NameCol.col FileCol.col morvalen.env
            morvalen.db texts.res)

# check_tree DIR: the installed tree under DIR (the prefix's directory).
check_tree() {
  local tree=$1
  for program in "${programs[@]}"; do
    [ -x "$tree/bin/$program" ] || fail "$tree/bin/$program is not installed"
  done
  for page in man1/vantaro.1 man1/vantset.1 man1/vantdb.1 man1/vantres.1 man1/tulmeso.1 \
              man5/vantaro-files.5; do
    [ -f "$tree/share/man/$page" ] || fail "$tree/share/man/$page is not installed"
  done
  for source in resources/morvalen_stl.vrs resources/builder_dialogs.vrs resources/morvalen_mnu.vrs \
                resources/back.pic \
                demo/cards.tsv demo/articles/manifest.tsv; do
    [ -f "$tree/share/vantaro/$source" ] || fail "$tree/share/vantaro/$source is not installed"
  done
}

# check_demo VANTDB DIR: vantdb demo DIR makes every file of the demo and a sound database.
check_demo() {
  local vantdb=$1 dir=$2
  if ! "$vantdb" demo "$dir" >"$work/demo.out" 2>&1; then
    fail "$vantdb demo $dir: $(cat "$work/demo.out")"
    return
  fi
  for file in "${demo_files[@]}"; do
    [ -s "$dir/$file" ] || fail "$vantdb demo left out $file"
  done
  "$vantdb" check "$dir" >/dev/null 2>&1 || fail "$vantdb check $dir fails on the demo"
  "$vantdb" texts get 1 "$dir" 2>/dev/null | grep -q "vantaro" || fail "the demo lacks article 1"
}

# make install DESTDIR=... PREFIX=/usr/local
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr/local >/dev/null ||
  fail "cmake --install failed"
check_tree "$work/dest/usr/local"
check_demo "$work/dest/usr/local/bin/vantdb" "$work/demo-installed"

# make deb, then the package unpacked into a root of its own.
package=$(VANTARO_DEB_COMPRESSION=none "$root/scripts/make-deb" "$build" "$work/deb") ||
  fail "make-deb failed"
if [ -f "${package:-}" ]; then
  [ "$(basename "$package")" = "vantaro_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the package is named $(basename "$package")"
  dpkg-deb --field "$package" Package | grep -qx vantaro || fail "the package is not vantaro"
  dpkg-deb --field "$package" Version | grep -qx "$version" || fail "the package's version"
  dpkg-deb --field "$package" Depends | grep -q "libsqlite3" ||
    fail "the package does not depend on SQLite: $(dpkg-deb --field "$package" Depends)"
  dpkg-deb -x "$package" "$work/root"
  check_tree "$work/root/usr"
  shown=$("$work/root/usr/bin/vantaro" --version </dev/null)
  [ "$shown" = "vantaro $version" ] || fail "the packaged vantaro --version says: $shown"
  check_demo "$work/root/usr/bin/vantdb" "$work/demo-packaged"
  # A second demo into the same directory writes over nothing.
  before=$(md5sum "$work/demo-packaged/texts.res")
  "$work/root/usr/bin/vantdb" demo "$work/demo-packaged" >/dev/null 2>&1 &&
    fail "a second vantdb demo into the same directory did not refuse"
  [ "$(md5sum "$work/demo-packaged/texts.res")" = "$before" ] ||
    fail "a refused vantdb demo changed the demo"
fi
exit $failed
