// `vantdb demo DIR [--sources SRC]`: a ready demo database directory, made from the demo's
// sources as they are installed (share/vantaro beside the program's bin directory) or as they
// stand in a source tree (SRC holding resources/ and demo/).
//
// The directory gets every file vantaro reads: Morvalen.stl (resources/morvalen_stl.vrs and
// resources/card_list_dialog.vrs), Morvalen.mnu (resources/morvalen_mnu.vrs, its topic items
// rebuilt by the menu builder from NameCol.col), Morvalen.hlp (resources/morvalen.hsrc),
// Back.bin (resources/back.pic), NameCol.col and FileCol.col (demo/namecol.vrs,
// demo/filecol.vrs), morvalen.env (demo/morvalen.env), and morvalen.db with the cards of
// demo/cards.tsv and, in texts.res, the articles that demo/articles/manifest.tsv lists, their
// links resolved. scripts/make-demo makes the demo of `make demo` with this command.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace vantdb {

// The files the demo writes, each refused when it exists already in the directory.
inline constexpr const char* kDemoFiles[] = {
    "Morvalen.stl", "Morvalen.mnu", "Morvalen.hlp", "Back.bin",  "NameCol.col",
    "FileCol.col",  "morvalen.env", "morvalen.db",  "texts.res", "private.res"};

// The demo's sources installed beside the running program: BIN/../share/vantaro, where BIN is
// the directory of the program's executable. Empty when it cannot be found.
std::filesystem::path InstalledDemoSources();

// Makes the demo in `dir` (created with its parents when missing) from `sources`. The files are
// made in a scratch directory inside `dir` and moved into place once all are made, so a failure
// leaves nothing behind; nothing is made when one of kDemoFiles stands in `dir` already. Other
// files of `dir` are left alone. Returns the exit code: 0 done (one line on `out`), 1 failed
// (what failed on `err`).
int MakeDemo(const std::filesystem::path& dir, const std::filesystem::path& sources,
             std::ostream& out, std::ostream& err);

}  // namespace vantdb
