// Reading one Paradox table (.DB) of a database kept in Paradox tables, through pxlib, into the
// values of one of our layouts (tables/layouts.h), ready for the database.
//
// - Fields are found by name, without regard to case; their order does not matter. A field the
//   layout lacks is noted and left out. A missing field, or one whose Paradox type cannot hold
//   what the layout keeps there, fails the table.
// - Integers come from Short, Long, Autoincrement or Number fields (a Number must hold a whole
//   number); each value must fit the layout's 16 or 32 bits. Dates come from Date fields, texts
//   from Alpha fields.
// - Texts are converted from the table's code page to UTF-8 (the code page in the header, 866
//   when the header gives none, or the caller's). A text longer than the layout's width fails
//   the table, unless the caller lets such texts be cut (then they are counted in a note). A
//   blank field is blank (NULL), and so is a mark that holds the byte 0xFF, which is how the
//   program reads a blank mark and how it used to store one back. A date becomes "YYYY-MM-DD".
// - The file must be whole: a header whose record count or record size does not fit the file, a
//   record outside the file, and any message of pxlib fail the table. pxlib itself goes on over a
//   truncated file with rows of garbage, so nothing it reads is taken on trust.
//
// Failures are one English line without the table's name, which the caller adds; where a record
// is at fault it is named by its position (1 is the first) and field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tables/layouts.h"

namespace vantdb {

// One value for the database: blank, an integer, or a text (UTF-8; dates as YYYY-MM-DD).
using ImportedValue = std::variant<std::monostate, std::int64_t, std::string>;

struct ImportedTable {
  int code_page = 0;  // the one the texts were converted from
  // One row per record, in the table's order, each with one value per field of the layout.
  std::vector<std::vector<ImportedValue>> rows;
  // Worth telling, not failures: fields left out, texts cut, characters converted badly.
  std::vector<std::string> notes;
};

// Equal but for the case of ASCII letters (field names, and file names as DOS wrote them).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

struct ReadOptions {
  int code_page = 0;      // 0: the table's own
  bool cut_long = false;  // cut texts longer than their field instead of failing
};

// Returns true with *out filled, or false with *error.
bool ReadParadoxTable(const std::string& path, const tables::TableLayout& layout,
                      const ReadOptions& options, ImportedTable* out, std::string* error);

}  // namespace vantdb
