/*
 * Turns result codes into English texts and translates foreign error codes into the engine's own.
 * Both text functions search one sorted table by bisection and share the same fallback; they
 * differ in the range of codes they admit. The two translators stand apart from that table and
 * work from the particular to the general: an exact SQLite or server code is tried first, then the
 * group it belongs to, then a catch-all. Nothing here keeps state between calls, so the functions
 * can be called in any order.
 */
#include "tables/result_codes.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace tables {
namespace {

// The text is a view of a string literal, which lives as long as the program, so entries own
// nothing and the table can be built at compile time.
struct CodeText {
  ResultCode code;
  std::string_view text;
};

// The one table of the engine's codes, ascending. Codes 0..137 form the shorter table.
constexpr CodeText kTexts[] = {
    {0, "Success"},
    // Engine start-up and settings.
    {1, "Not enough memory to complete operation"},
    {2, "Engine is not started"},
    {3, "Engine is already started"},
    {4, "Invalid engine buffer size (8 to 256 kilobytes)"},
    {5, "Invalid number of open tables (1 to 64)"},
    {6, "Invalid number of record buffers (1 to 512)"},
    {7, "Invalid number of record locks per table (1 to 128)"},
    {8, "Invalid number of open files (3 to 255)"},
    {9, "Invalid sort order"},
    {10, "Invalid engine mode"},
    {11, "Network control directory not found"},
    {12, "Drive is not mapped: set the variable VANTARO_DRIVE_ and its letter"},
    {13, "Cannot determine the network user name"},
    {14, "Invalid network user name"},
    {15, "Too many users share the database"},
    {16, "Database is in use by another user"},
    {17, "Database is in use by a local engine"},
    {18, "Network type not supported"},
    {19, "Cannot open the lock file beside the database"},
    // Directories and files.
    {20, "Database directory not found"},
    {21, "Database file morvalen.db not found"},
    {22, "Database file is damaged"},
    {23, "Database directory is read-only"},
    {24, "Database file is read-only"},
    {25, "Database uses a write-ahead log; stop every station and run vantdb check --repair"},
    {26, "Disk is full"},
    {27, "Disk read or write error"},
    {28, "Access to a file denied"},
    {29, "Database is busy; try again"},
    {30, "Too many files open"},
    {31, "Cannot open a file"},
    {32, "File name too long"},
    {33, "Path is not a directory"},
    {34, "Database file too large"},
    {35, "Database structure changed while in use"},
    {36, "File lock protocol error"},
    {37, "Operating system does not support large files"},
    {38, "Database is closed"},
    {39, "Journal file cannot be created"},
    // Tables.
    {40, "Table not found"},
    {41, "Table structure does not match its layout"},
    {42, "Too many tables open"},
    {43, "Too many record buffers open"},
    {44, "Unknown table name"},
    {45, "Table is locked by another user"},
    {46, "Table is not locked"},
    {47, "Invalid table lock kind (1 or 2)"},
    {48, "Cannot create the engine's bookkeeping tables"},
    {49, "Database already exists"},
    {50, "Record does not meet a constraint of the table"},
    {51, "Table has no primary key"},
    {53, "Table is read-only"},
    // Fields and stored values.
    {60, "Field name not found"},
    {61, "Field type not supported"},
    {63, "Text too long for the database"},
    {64, "Stored value does not fit the field's type"},
    {65, "Stored date is not valid"},
    {66, "Stored text is not valid UTF-8"},
    {67, "Stored number is out of range"},
    // Cursors and records.
    {80, "Cursor is not positioned"},
    {81, "Beginning of table"},
    {83, "Key violation: a record with this key exists"},
    {84, "Record was deleted by another user"},
    {85, "Record was changed by another user"},
    {86, "Key field is blank"},
    {89, "Record not found"},
    {101, "End of table"},
    // Locks and network.
    {102, "Record is locked by another user"},
    {103, "Too many record locks on table"},
    {104, "Lock not found"},
    {105, "Table is in use by another user"},
    {106, "Lock file is damaged"},
    {107, "Lock request was interrupted"},
    {108, "Operation needs a network engine"},
    {109, "Table was changed by another user"},
    // Internal conditions.
    {120, "Internal error in the table engine"},
    {121, "Operation was interrupted"},
    {122, "Engine operation used incorrectly"},
    {123, "Operation not supported by the database"},
    {124, "Authorization denied"},
    {125, "Value out of range for the database"},
    {126, "Unexpected data type in the database"},
    {128, "Statement cannot be prepared"},
    {129, "Operation aborted"},
    {130, "Database is locked by this program"},
    // A database on a server.
    {140, "Cannot connect to the database server"},
    {141, "Connection to the database server was lost"},
    {142, "Database server refused the login"},
    {143, "Connection setting of the database server is not valid"},
    {144, "Database not found on the server"},
    {145, "Database server reported an error"},
    // Object layer.
    {400, "Invalid field number"},
    {401, "Field type mismatch"},
    {402, "Value out of range for the field"},
    {403, "Invalid date"},
    {404, "Invalid search mode (0 or 2)"},
    {405, "Invalid number of key fields"},
    {406, "No current record"},
    {407, "Invalid lock handle"},
    {408, "Cursor is closed"},
    {409, "Engine is closed"},
    {410, "Field was not read"},
    {411, "Search index is missing"},
    {412, "Search index was built by other rules; build it anew"},
    {413, "Search indexes are kept only in a database file, not on a server"},
};

// The comparison is strict, so a code entered twice stops the build just as one out of order does.
// Find depends on this: bisection over an unsorted table could miss codes that are present.
constexpr bool Ascending() {
  for (std::size_t i = 1; i < std::size(kTexts); ++i) {
    if (kTexts[i - 1].code >= kTexts[i].code) return false;
  }
  return true;
}
static_assert(Ascending(), "the code table must be sorted for the look-up");

// Upper limit of the shorter table. It falls in the gap between 130 and 140, so the server codes
// from 140 on are left out along with the object layer's.
constexpr ResultCode kLastCoreCode = 137;

// lower_bound gives the first entry whose code is not less than the one sought, which need not be
// equal. For 52, which has no entry, it stops at 53 and the comparison turns that into null. For
// 500 it gives the end, which is tested first because it must not be dereferenced.
const CodeText* Find(ResultCode code) {
  const auto* end = std::end(kTexts);
  const auto* it = std::lower_bound(std::begin(kTexts), end, code,
                                    [](const CodeText& e, ResultCode c) { return e.code < c; });
  return it != end && it->code == code ? it : nullptr;
}

// Reached when a code has no text or lies outside the caller's range. 214 gives "Internal error
// no: 214", while 52 or a negative code gives "Undefined errorcode".
std::string Fallback(ResultCode code) {
  if (code >= 200 && code <= 250) return "Internal error no: " + std::to_string(code);
  return "Undefined errorcode";
}

}  // namespace

std::string ErrorReportText(ResultCode code) {
  if (const CodeText* e = Find(code)) return std::string(e->text);
  return Fallback(code);
}

// The range test comes before the look-up, so a code with a text of its own can still get the
// fallback: 140 reads "Undefined errorcode" here and "Cannot connect to the database server" in
// ErrorReportText.
std::string EngineErrorText(ResultCode code) {
  if (code >= 0 && code <= kLastCoreCode) {
    if (const CodeText* e = Find(code)) return std::string(e->text);
  }
  return Fallback(code);
}

// Counted from the table itself, so the number follows when an entry is added or removed. Gaps in
// the numbering are not counted.
int EngineCoreCodeCount() {
  return static_cast<int>(
      std::count_if(std::begin(kTexts), std::end(kTexts),
                    [](const CodeText& e) { return e.code >= 0 && e.code <= kLastCoreCode; }));
}

// An extended SQLite code carries its primary code in the low byte. The first switch picks out
// codes that need an answer other than their primary code's, and the second handles the rest by
// that byte. SQLITE_CONSTRAINT_UNIQUE is 2067, whose low byte is 19, SQLITE_CONSTRAINT: without
// the first switch a duplicate key would be reported as kConstraintFailed.
ResultCode FromSqlite(int sqlite_code) {
  switch (sqlite_code) {
    case SQLITE_OK:
    // A row and the end of a statement both count as success, so a caller that must tell them
    // apart has to look at SQLite's code before translating it. SQLITE_DONE is itself 101, the
    // number of kEndOfTable here, so passing it on untranslated would read as the end of the
    // table.
    case SQLITE_ROW:
    case SQLITE_DONE:
      return code::kOk;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
      return code::kKeyViolation;
    // By its low byte this would become kDatabaseReadOnly, which blames the file and not its
    // directory.
    case SQLITE_READONLY_DIRECTORY:
      return code::kDirectoryReadOnly;
    // By its low byte this would be reported as a disk error, although memory ran out.
    case SQLITE_IOERR_NOMEM:
      return code::kOutOfMemory;
    case SQLITE_CANTOPEN_ISDIR:
      return code::kNotADirectory;
    default:
      break;
  }
  // Codes without a case above arrive here, primary ones unchanged by the mask. A failed NOT NULL,
  // 1299, becomes 19 and gives kConstraintFailed.
  switch (sqlite_code & 0xFF) {
    case SQLITE_NOMEM:
      return code::kOutOfMemory;
    case SQLITE_PERM:
      return code::kAccessDenied;
    case SQLITE_ABORT:
      // The bare numbers in this switch have no constant in namespace code; their meaning is in
      // kTexts, where 129 is "Operation aborted".
      return 129;
    case SQLITE_BUSY:
      return code::kDatabaseBusy;
    case SQLITE_LOCKED:
      // SQLITE_BUSY reports a conflict with another connection, SQLITE_LOCKED one within the same
      // connection or a shared cache, hence separate codes.
      return 130;
    case SQLITE_READONLY:
      return code::kDatabaseReadOnly;
    case SQLITE_INTERRUPT:
      return code::kInterrupted;
    case SQLITE_IOERR:
      return code::kIoError;
    case SQLITE_CORRUPT:
      return code::kDatabaseDamaged;
    case SQLITE_NOTADB:
      return code::kDatabaseDamaged;
    case SQLITE_FULL:
      return code::kDiskFull;
    case SQLITE_CANTOPEN:
      return code::kCannotOpenFile;
    case SQLITE_PROTOCOL:
      return 36;
    case SQLITE_SCHEMA:
      return code::kSchemaChanged;
    case SQLITE_TOOBIG:
      return 63;
    case SQLITE_CONSTRAINT:
      return code::kConstraintFailed;
    case SQLITE_MISMATCH:
      return 126;
    case SQLITE_MISUSE:
      return code::kMisuse;
    case SQLITE_NOLFS:
      return 37;
    case SQLITE_AUTH:
      return 124;
    case SQLITE_RANGE:
      return 125;
    case SQLITE_NOTFOUND:
      return 123;
    // SQLITE_ERROR, the general code that bad SQL also gives, ends here, as do primary codes not
    // listed.
    default:
      return code::kInternal;
  }
}

}  // namespace tables

namespace tables {

// A state is five characters, the first two naming its class. 23505, a duplicate key, has its own
// rule and gives kKeyViolation; 23502, a null in a NOT NULL column, has none and falls to class
// 23, kConstraintFailed.
ResultCode FromServerState(std::string_view state) {
  struct Rule {
    std::string_view state;  // a whole SQLSTATE, or its class of two characters
    ResultCode code;
  };
  // Whole states first, then classes.
  static constexpr Rule kRules[] = {
      {"00000", code::kOk},
      {"23505", code::kKeyViolation},
      {"40001", code::kDatabaseBusy},  // serialization failure
      {"40P01", code::kDatabaseBusy},  // deadlock: the other side goes on
      {"55P03", code::kDatabaseBusy},  // lock_timeout
      {"57014", code::kInterrupted},
      {"53100", code::kDiskFull},
      {"53200", code::kOutOfMemory},
      {"53300", code::kTooManyUsers},
      {"42P01", code::kTableNotFound},
      {"42703", code::kTableStructureMismatch},
      {"42501", 124},
      {"25006", code::kDatabaseReadOnly},
      {"3D000", code::kServerDatabaseNotFound},
      {"57P01", code::kServerConnectionLost},
      {"57P02", code::kServerConnectionLost},
      {"57P03", code::kServerUnreachable},
      {"58030", code::kIoError},
      {"XX001", code::kDatabaseDamaged},
      {"XX002", code::kDatabaseDamaged},
      {"08", code::kServerConnectionLost},
      {"22", 125},  // data exceptions: a value the column cannot take
      {"23", code::kConstraintFailed},
      {"28", code::kServerLoginRefused},
      {"40", code::kDatabaseBusy},
      {"53", code::kOutOfMemory},
      {"XX", code::kInternal},
  };
  // Covers the empty state of a server that did not answer, and also treats a state of another
  // length as a lost connection.
  if (state.size() != 5) return code::kServerConnectionLost;
  // Two passes let a whole state win over its class wherever the two stand in kRules, so a new
  // rule may be added at either end.
  for (const Rule& rule : kRules) {
    if (rule.state.size() == 5 && rule.state == state) return rule.code;
  }
  for (const Rule& rule : kRules) {
    if (rule.state.size() == 2 && state.substr(0, 2) == rule.state) return rule.code;
  }
  // A state with neither rule ends here: 42601, a syntax error, does, because class 42 is listed
  // only by particular states.
  return code::kServerError;
}

}  // namespace tables
