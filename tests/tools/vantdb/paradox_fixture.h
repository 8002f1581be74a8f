// Paradox tables for the import tests, written by pxlib's own writer when a test runs, so that
// the project ships no table it could not make again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantdb::testing {

struct PxColumn {
  std::string name;  // in the table's code page
  int type;          // pxfAlpha, pxfShort, ... of paradox.h
  int length = 0;    // bytes; 0 takes the type's usual size (Alpha: 20)
};

struct PxDate {
  int year, month, day;
};

// One cell: blank; an integer (Short, Long, Autoincrement, Logical, Time); a number (Number,
// Currency, Timestamp); bytes (Alpha, Bytes; an Alpha longer than its field is cut); a date.
// Memo, binary and graphic fields can only be blank.
using PxCell = std::variant<std::monostate, std::int64_t, double, std::string, PxDate>;

struct PxTable {
  std::vector<PxColumn> columns;
  std::vector<std::vector<PxCell>> rows;
  // Written into the header; 0 leaves the header's code page empty, as Paradox before version
  // 4 wrote it.
  int code_page = 866;
  int key_fields = 0;
};

// Writes `table` to `path` (replacing the file). False with *error when pxlib fails.
bool WriteParadoxTable(const std::string& path, const PxTable& table, std::string* error);

// The columns of one of the five tables as Paradox databases keep them: Short for Topic, Long
// for the other integers, Alpha of the widths the program keeps, Date; keyed as the layouts are.
PxTable StandardTable(std::string_view name);

// Writes the five tables of DB_DIR/morvalen.db as CARTS.DB, TEXTS.DB, INFTO.DB, FILENAME.DB and
// NUMFILE.DB in `out_dir`, in code page 866. False with *error on failure (a text code page 866
// cannot hold among them).
bool WriteDatabaseAsParadox(const std::string& db_dir, const std::string& out_dir,
                            std::string* error);

}  // namespace vantdb::testing
