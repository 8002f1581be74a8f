// `vantdb import-paradox SOURCE [DIR] [--replace] [--cut] [--codepage N]`: brings a database kept
// in the five Paradox tables ("carts", "texts", "infto", "filename", "numfile", as .DB files; their
// .PX indexes are not needed) into a new DIR/morvalen.db.
//
// - The files are found in SOURCE without regard to case (CARTS.DB, carts.db, ...); a missing
//   table is reported and nothing is written. Each table is read by ReadParadoxTable
//   (paradox_table.h), which says what it takes and what it refuses.
// - All five are read and checked before anything is written; they then go into a database made
//   as `vantdb create` makes it, in a temporary directory inside DIR, in one transaction. Only
//   when every record is in and the schema checks clean does that file become DIR/morvalen.db,
//   by one rename. On any failure DIR is left as it was.
// - An existing DIR/morvalen.db is refused unless --replace is given; then it is replaced at that
//   rename, after the import succeeded, and only while no program uses it (the engine's local
//   lock is taken for the rename) and no journal of an unfinished write lies beside it.
// - --codepage N reads the texts of every table as code page N, whatever the headers say; --cut
//   cuts texts longer than their field, which otherwise stop the import like any value that does
//   not fit.
// - Prints, per table, the records read and written, and notes (fields left out, texts cut).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantdb {

// args[0] is "import-paradox". Returns the exit code: 0 when every record of the five tables was
// written and the database is in place, else 1 with messages on `err`.
int ImportParadox(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantdb
