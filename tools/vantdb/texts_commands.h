// The article texts of a database from the command line: storing a UTF-8 text file as an
// article, printing an article back, checking the text store, and rebuilding the back
// references that the texts' links imply.
//
//   vantdb texts put NUMBER FILE [DIR] [--title TITLE] [--name NAME]
//   vantdb texts get NUMBER [DIR]
//   vantdb texts check [DIR] [--repair]
//   vantdb texts export [DIR] FILE [--private FILE]
//   vantdb links rebuild [DIR]
//
// The store file is "texts.res" in DIR, or under the texts path of DIR/morvalen.env (line 8)
// when that is set (a relative path is taken from DIR); a database on a server (DIR holding
// morvalen.pg, or --database CONN instead of DIR) keeps it itself. `export` writes its bytes, as
// they are, to a new FILE: a classic "texts.res" (and "private.res" with --private). Texts are
// UTF-8 on the outside and code page 866 inside; link markup {visible|target} is stored as it is
// written. A link's target is a name of "filename"; `put` records in "infto" one reference per
// distinct target it resolves (replacing the article's old ones) and, with --name, registers the
// article's own name in "filename" and "numfile".
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantdb {

// The store file of DIR's texts (a native path): "texts.res" in DIR or under the texts path of
// DIR/morvalen.env. False with a message on `err` when morvalen.env cannot be read or its path
// names an unmapped drive.
bool StoreFileOf(const std::string& dir, std::string* store_file, std::ostream& err);

// The options of `texts put` as typed (UTF-8), null when not given, and of `texts check`.
struct TextsOptions {
  const std::string* title = nullptr;
  const std::string* name = nullptr;
  bool repair = false;                    // --repair: copy every readable text into a fresh store
  const std::string* database = nullptr;  // --database CONN: a database on a server
  const std::string* private_file = nullptr;  // --private FILE: export private.res there too
};

// Runs "texts ..." or "links ..." (args are the operands; args[0] is "texts" or "links"). Returns
// the exit code: 0 on success, 1 on any failure or, for `texts check`, when any row is damaged,
// 2 for bad usage.
int RunTextsCommand(const std::vector<std::string>& args, const TextsOptions& options,
                    std::ostream& out, std::ostream& err);

}  // namespace vantdb
