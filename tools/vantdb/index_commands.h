// The search indexes of a database from the command line: the title index of "carts" and the
// word index of the article texts (tables/title_index.h, model/article_text_index.h).
//
//   vantdb index rebuild [DIR]   makes both anew from "carts", "texts" and the store file
//   vantdb index check [DIR]     takes in what they logged, then compares them with the tables
//                                and the store file
//
// The store file is found as for the texts commands (texts_commands.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tables/cursor.h"
#include "tables/database.h"

namespace vantdb {

// Runs "index ..." (args are the operands; args[0] is "index"). Returns the exit code: 0 on
// success, 1 on any failure or, for `check`, when an index is missing or differs from the tables.
int RunIndexCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

enum class Indexes { kTitlesOnly, kBoth };

// Makes the indexes of the database in `dir` anew and fills them; the word index only with
// kBoth, as it needs the texts' store file in place. `out` hears what they hold. False with a
// message on `err`.
bool MakeSearchIndexes(const std::string& dir, Indexes which, std::ostream& out, std::ostream& err);

// Takes in what the title index of `database` logged, when it has one. False with a message.
bool UpdateTitleIndex(tables::Database& database, std::ostream& err);
// The same for the word index over `texts` and `store_file`.
bool UpdateTextIndex(tables::Database& database, tables::Cursor& texts,
                     const std::string& store_file, std::ostream& err);

}  // namespace vantdb
