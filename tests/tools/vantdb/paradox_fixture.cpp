/*
 * Builds Paradox .DB files with pxlib from an in-memory PxTable, and can fill such tables from a
 * SQLite database. WriteParadoxTable lays the columns out as one fixed-size record, has PutCell
 * encode each cell at its offset and hands the record to pxlib row by row. StandardTable derives
 * columns and key from the program's own layouts. WriteDatabaseAsParadox joins the two, turning
 * SQLite rows into cells. The steps run in a fixed order: create the table, set header values, put
 * records, end the document, and then patch the code page.
 */
#include "tests/tools/vantdb/paradox_fixture.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/streams/cp866.h"
#include "tables/layouts.h"
#include "tools/vantdb/px_document.h"

namespace vantdb::testing {
namespace {

// PX_GregorianToSdn counts days on a far older scale; taking this off makes 1 January of year 1
// day 1. For 2000-01-01 it gives 2451545 - 1721425 = 730120.
constexpr long kSerialDayOfDayZero = 1721425;
constexpr long kCodePageOffset = 0x6A;  // of the header's code page, 16 bits

// Gives a field's byte length when its column leaves length at 0. WriteParadoxTable adds these
// lengths up for cell offsets, so for the integer, number and date types they must equal the
// widths PutCell writes.
int UsualLength(int type) {
  switch (type) {
    case pxfAlpha:
      return 20;
    case pxfShort:
      return 2;
    case pxfLogical:
      return 1;
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
      return 4;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
      return 8;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic:
      return 10;
    case pxfBCD:
      return 17;
    case pxfBytes:
      return 8;
  }
  return 1;
}

// Encodes one cell at `at`, inside a record the caller has zeroed. The cell's alternative must
// suit the column type: a mismatch breaks out of the switch to the error at the end, as does a
// value for a type with no case here, such as a memo.
bool PutCell(pxdoc_t* doc, char* at, const PxColumn& column, int length, const PxCell& cell,
             std::string* error) {
  // A blank leaves the zero bytes in place, which is how Paradox marks an empty field. Real
  // numbers differ from it because their sign bit is stored flipped: a Short 0 becomes 80 00.
  if (std::holds_alternative<std::monostate>(cell)) return true;
  const auto* integer = std::get_if<std::int64_t>(&cell);
  const auto* number = std::get_if<double>(&cell);
  const auto* bytes = std::get_if<std::string>(&cell);
  const auto* date = std::get_if<PxDate>(&cell);
  switch (column.type) {
    case pxfAlpha:
      if (bytes == nullptr) break;
      {
        // A copy is needed for the cut and because pxlib takes a non-const pointer. The cut counts
        // bytes, not characters.
        std::string text = bytes->substr(0, static_cast<std::size_t>(length));
        PX_put_data_alpha(doc, at, length, text.data());
      }
      return true;
    case pxfBytes:
      if (bytes == nullptr) break;
      {
        std::string data = *bytes;
        // pxlib copies `length` bytes, so a shorter value is padded with zeros first; three bytes
        // in a field of eight get five more.
        data.resize(static_cast<std::size_t>(length));
        PX_put_data_bytes(doc, at, length, data.data());
      }
      return true;
    case pxfShort:
      if (integer == nullptr) break;
      // The cast narrows to 16 bits, so a test of a larger number has to give the column a wider
      // type.
      PX_put_data_short(doc, at, 2, static_cast<short>(*integer));
      return true;
    case pxfLong:
    case pxfAutoInc:
    case pxfTime:
      if (integer == nullptr) break;
      PX_put_data_long(doc, at, 4, static_cast<int>(*integer));
      return true;
    case pxfLogical:
      if (integer == nullptr) break;
      PX_put_data_byte(doc, at, 1, static_cast<char>(*integer));
      return true;
    case pxfDate:
      if (date != nullptr) {
        PX_put_data_long(doc, at, 4,
                         static_cast<int>(PX_GregorianToSdn(date->year, date->month, date->day) -
                                          kSerialDayOfDayZero));
        return true;
      }
      if (integer == nullptr) break;  // a raw day count, for values no calendar has
      PX_put_data_long(doc, at, 4, static_cast<int>(*integer));
      return true;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
      if (number == nullptr) break;
      PX_put_data_double(doc, at, 8, *number);
      return true;
  }
  *error = "field " + column.name + ": that cell cannot be written into its type";
  return false;
}

}  // namespace

bool WriteParadoxTable(const std::string& path, const PxTable& table, std::string* error) {
  // Declared outside the inner block, so the stream outlives the document that writes through it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb+"),
                                                       &std::fclose);
  if (file == nullptr) {
    *error = path + ": cannot be created";
    return false;
  }
  {
    // The inner scope ends the document before the code page is patched below, so that nothing
    // pxlib still has to write comes after the patch.
    PxDocument document;
    pxdoc_t* doc = document.get();
    if (doc == nullptr) {
      *error = "pxlib: " + document.message();
      return false;
    }
    // pxlib keeps the field list and frees it with the document: it comes from its allocator.
    const int count = static_cast<int>(table.columns.size());
    auto* fields = static_cast<pxfield_t*>(
        doc->malloc(doc, sizeof(pxfield_t) * table.columns.size(), "fixture fields"));
    std::vector<int> lengths;
    int record_size = 0;
    for (int i = 0; i < count; ++i) {
      const PxColumn& column = table.columns[static_cast<std::size_t>(i)];
      // An explicit length wins for any type, so a column changed from Alpha to a number needs its
      // length put back to 0.
      const int length = column.length > 0 ? column.length : UsualLength(column.type);
      lengths.push_back(length);
      record_size += length;
      // The name is duplicated with pxlib's allocator too, as it is freed along with the field
      // list.
      fields[i].px_fname = PX_strdup(doc, column.name.c_str());
      fields[i].px_ftype = static_cast<char>(column.type);
      fields[i].px_flen = length;
      fields[i].px_fdc = 0;
    }
    // The file type and the key count must agree: a keyed table is created as an indexed one and
    // then told how many leading fields form the key.
    const int type = table.key_fields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB;
    // The order matters, since the header values can be set only on a table that exists. The casts
    // to float are exact for numbers this small.
    if (PX_create_fp(doc, fields, count, file.get(), type) < 0 ||
        (table.key_fields > 0 &&
         PX_set_value(doc, "numprimkeys", static_cast<float>(table.key_fields)) < 0) ||
        (table.code_page > 0 &&
         PX_set_value(doc, "codepage", static_cast<float>(table.code_page)) < 0)) {
      *error = path + ": pxlib: " + document.message();
      return false;
    }
    std::vector<char> record(static_cast<std::size_t>(record_size));
    for (const std::vector<PxCell>& row : table.rows) {
      // The buffer is reused, and blank cells write nothing; without the clearing they would show
      // the previous row's bytes.
      std::fill(record.begin(), record.end(), 0);
      int offset = 0;
      // A row shorter than the column list leaves its remaining fields blank.
      for (int i = 0; i < count && static_cast<std::size_t>(i) < row.size(); ++i) {
        if (!PutCell(doc, record.data() + offset, table.columns[static_cast<std::size_t>(i)],
                     lengths[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(i)],
                     error)) {
          return false;
        }
        // Fields lie end to end without padding: in a standard carts record Topic starts at 0,
        // ArticleNo at 2 and Title at 6.
        offset += lengths[static_cast<std::size_t>(i)];
      }
      if (PX_put_record(doc, record.data()) < 0) {
        *error = path + ": pxlib: " + document.message();
        return false;
      }
    }
    // The document writes its last block when it goes; the file closes after it.
    if (document.has_message()) {
      *error = path + ": pxlib: " + document.message();
      return false;
    }
  }
  if (table.code_page == 0) {
    const char zero[2] = {0, 0};
    // Overwrites the two code page bytes in place, leaving the rest of the header as pxlib wrote
    // it.
    if (std::fseek(file.get(), kCodePageOffset, SEEK_SET) != 0 ||
        std::fwrite(zero, 1, 2, file.get()) != 2) {
      *error = path + ": cannot clear the code page";
      return false;
    }
  }
  // The result of the fclose in the deleter is dropped, so a failed write has to be noticed here.
  if (std::fflush(file.get()) != 0) {
    *error = path + ": cannot be written";
    return false;
  }
  return true;
}

// An unknown name gives a table without columns. Only text fields carry a width; the others keep
// length 0 and get their usual size.
PxTable StandardTable(std::string_view name) {
  PxTable table;
  const tables::TableLayout* layout = tables::FindLayout(name);
  if (layout == nullptr) return table;
  for (const tables::FieldLayout& field : layout->fields) {
    switch (field.type) {
      case tables::FieldType::kInt16:
        table.columns.push_back({std::string(field.name), pxfShort});
        break;
      case tables::FieldType::kInt32:
        table.columns.push_back({std::string(field.name), pxfLong});
        break;
      case tables::FieldType::kDate:
        table.columns.push_back({std::string(field.name), pxfDate});
        break;
      case tables::FieldType::kText:
        table.columns.push_back({std::string(field.name), pxfAlpha, field.width});
        break;
    }
  }
  table.key_fields = layout->key_fields;
  return table;
}

bool WriteDatabaseAsParadox(const std::string& db_dir, const std::string& out_dir,
                            std::string* error) {
  sqlite3* db = nullptr;
  const std::string db_path = db_dir + "/" + std::string(tables::kDatabaseFileName);
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    *error = db_path + ": " + sqlite3_errmsg(db);
    // SQLite usually hands out a handle even when opening fails, so it is closed here, after its
    // message has been read.
    sqlite3_close(db);
    return false;
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, &sqlite3_close);
  for (const tables::TableLayout& layout : tables::AllLayouts()) {
    // Tables the layouts do not require get no Paradox file.
    if (!layout.required) continue;
    PxTable table = StandardTable(layout.name);
    std::string columns;
    for (const tables::FieldLayout& field : layout.fields) {
      // Naming the columns makes result column i belong to layout.fields[i], whatever order the
      // database keeps them in.
      columns += (columns.empty() ? "" : ", ") + std::string(field.name);
    }
    const std::string sql = "SELECT " + columns + " FROM " + std::string(layout.name);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      *error = db_path + ": " + sqlite3_errmsg(db);
      return false;
    }
    // Declared after `owner`, so the statement is finalized before the database closes;
    // sqlite3_close refuses while statements are open.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(st, &sqlite3_finalize);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<PxCell> row;
      for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const int column = static_cast<int>(i);
        // Tested before the value is read, because SQLite would turn NULL into 0 for an integer
        // column.
        if (sqlite3_column_type(st, column) == SQLITE_NULL) {
          row.emplace_back(std::monostate{});
          continue;
        }
        const tables::FieldLayout& field = layout.fields[i];
        if (field.type == tables::FieldType::kInt16 || field.type == tables::FieldType::kInt32) {
          row.emplace_back(std::int64_t{sqlite3_column_int64(st, column)});
          continue;
        }
        const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                               static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
        if (field.type == tables::FieldType::kDate) {
          PxDate date{};
          // All three numbers must be read: '1999-11-15' gives 1999, 11 and 15, while '1999-11' is
          // an error.
          if (std::sscanf(text.c_str(), "%d-%d-%d", &date.year, &date.month, &date.day) != 3) {
            *error = std::string(layout.name) + ": the date '" + text + "' is malformed";
            return false;
          }
          row.emplace_back(date);
          continue;
        }
        int replaced = 0;
        row.emplace_back(streams::Utf8ToCp866(text, '?', &replaced));
        // The count decides, not a search for '?', which the text may rightly contain.
        if (replaced > 0) {
          *error = std::string(layout.name) + ": '" + text + "' has characters code page 866 lacks";
          return false;
        }
      }
      table.rows.push_back(std::move(row));
    }
    std::string upper(layout.name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first failure stops the export; tables already written stay in out_dir.
    if (!WriteParadoxTable(out_dir + "/" + upper + ".DB", table, error)) return false;
  }
  return true;
}

}  // namespace vantdb::testing
