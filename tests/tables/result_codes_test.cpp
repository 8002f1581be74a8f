/*
 * Pins down how result codes become texts and how codes from SQLite and from a PostgreSQL server
 * become the engine's own. Two lookups are compared: ErrorReportText knows the object layer's
 * codes, while EngineErrorText, over a shorter table, answers those as undefined. The translation
 * tests feed foreign codes to FromSqlite and FromServerState, whose results are codes of the kind
 * the two lookups take. The tests are tables of cases over plain functions, so they share no state
 * and need no order.
 */
#include "tables/result_codes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tables {
namespace {

// These texts are compared word for word; most other codes are checked further down just for
// having a text of their own.
TEST(ResultCodes, TheThreeCodesTestedByValueHaveTheirTexts) {
  EXPECT_EQ(ErrorReportText(code::kOk), "Success");
  EXPECT_EQ(ErrorReportText(code::kRecordNotFound), "Record not found");
  EXPECT_EQ(ErrorReportText(code::kEndOfTable), "End of table");
}

TEST(ResultCodes, UnknownCodesFallBackToInternalOrUndefined) {
  struct Case {
    ResultCode code;
    std::string report;
    std::string engine;
  };
  // Both ends of the internal range are tried with their neighbours: 200 and 250 give a text with
  // the number in it, while 199 and 251 fall outside and are undefined. 138 and -1 show that a
  // code without an entry gives the same undefined text.
  const Case cases[] = {
      {200, "Internal error no: 200", "Internal error no: 200"},
      {225, "Internal error no: 225", "Internal error no: 225"},
      {250, "Internal error no: 250", "Internal error no: 250"},
      {199, "Undefined errorcode", "Undefined errorcode"},
      {251, "Undefined errorcode", "Undefined errorcode"},
      {138, "Undefined errorcode", "Undefined errorcode"},
      {-1, "Undefined errorcode", "Undefined errorcode"},
      // The object layer's codes are in the report's table but not in the shorter one.
      {code::kBadFieldNumber, "Invalid field number", "Undefined errorcode"},
      {code::kCursorClosed, "Cursor is closed", "Undefined errorcode"},
      {code::kTableLocked, "Table is locked by another user", "Table is locked by another user"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorReportText(c.code), c.report) << c.code;
    EXPECT_EQ(EngineErrorText(c.code), c.engine) << c.code;
  }
}

// Adding or removing an entry of the shorter table changes this count, so the number has to be
// changed along with it.
TEST(ResultCodes, ShorterTableHoldsEightySixCoreCodes) { EXPECT_EQ(EngineCoreCodeCount(), 86); }

TEST(ResultCodes, EveryCodeTheEngineReturnsHasItsOwnText) {
  // The list is kept by hand: a new code is not covered until it is added here.
  const ResultCode used[] = {
      code::kOutOfMemory,
      code::kBadBufferSize,
      code::kBadMaxTables,
      code::kBadMaxRecordBuffers,
      code::kBadMaxLocks,
      code::kBadMaxFiles,
      code::kBadSortOrder,
      code::kBadEngineMode,
      code::kControlDirectoryNotFound,
      code::kDriveNotMapped,
      code::kTooManyUsers,
      code::kDatabaseInUse,
      code::kDatabaseInUseByLocalEngine,
      code::kLockFileError,
      code::kDirectoryNotFound,
      code::kDatabaseNotFound,
      code::kDatabaseDamaged,
      code::kDirectoryReadOnly,
      code::kDatabaseReadOnly,
      code::kWriteAheadLog,
      code::kDiskFull,
      code::kIoError,
      code::kAccessDenied,
      code::kDatabaseBusy,
      code::kTooManyFiles,
      code::kCannotOpenFile,
      code::kNotADirectory,
      code::kDatabaseTooBig,
      code::kSchemaChanged,
      code::kTableNotFound,
      code::kTableStructureMismatch,
      code::kTooManyTables,
      code::kTooManyRecordBuffers,
      code::kUnknownTable,
      code::kTableLocked,
      code::kTableNotLocked,
      code::kBadLockKind,
      code::kBookkeepingFailed,
      code::kDatabaseExists,
      code::kConstraintFailed,
      code::kStoredValueInvalid,
      code::kKeyViolation,
      code::kBlankKeyField,
      code::kRecordDeleted,
      code::kRecordLocked,
      code::kTooManyLocks,
      code::kInternal,
      code::kInterrupted,
      code::kMisuse,
      code::kBadFieldNumber,
      code::kFieldTypeMismatch,
      code::kValueOutOfRange,
      code::kBadDate,
      code::kBadSearchMode,
      code::kBadKeyFieldCount,
      code::kNoCurrentRecord,
      code::kBadLockHandle,
      code::kCursorClosed,
      code::kEngineClosed,
      code::kFieldNotRead,
      code::kIndexMissing,
      code::kIndexOutOfDate,
  };
  for (ResultCode c : used) {
    // Both fallbacks have to be ruled out, because a code from 200 to 250 without an entry would
    // give a numbered internal error and not the undefined text.
    EXPECT_NE(ErrorReportText(c), "Undefined errorcode") << c;
    EXPECT_EQ(ErrorReportText(c).find("Internal error no"), std::string::npos) << c;
  }
}

TEST(ResultCodes, SqliteCodesTranslateToTheEnginesOwn) {
  struct Case {
    int sqlite;
    ResultCode expected;
  };
  // SQLite's extended codes carry the primary code in their low byte, and that byte alone is not
  // enough here. SQLITE_CONSTRAINT_PRIMARYKEY and SQLITE_CONSTRAINT_NOTNULL share
  // SQLITE_CONSTRAINT yet must give different results, as must SQLITE_READONLY and
  // SQLITE_READONLY_DIRECTORY. SQLITE_BUSY_TIMEOUT, on the other hand, is treated like plain
  // SQLITE_BUSY. SQLITE_DONE is a normal end of stepping, so it counts as success.
  const Case cases[] = {
      {SQLITE_OK, code::kOk},
      {SQLITE_DONE, code::kOk},
      {SQLITE_BUSY, code::kDatabaseBusy},
      {SQLITE_BUSY_TIMEOUT, code::kDatabaseBusy},
      {SQLITE_CONSTRAINT_PRIMARYKEY, code::kKeyViolation},
      {SQLITE_CONSTRAINT_NOTNULL, code::kConstraintFailed},
      {SQLITE_NOTADB, code::kDatabaseDamaged},
      {SQLITE_CORRUPT, code::kDatabaseDamaged},
      {SQLITE_READONLY, code::kDatabaseReadOnly},
      {SQLITE_READONLY_DIRECTORY, code::kDirectoryReadOnly},
      {SQLITE_FULL, code::kDiskFull},
      {SQLITE_IOERR_WRITE, code::kIoError},
      {SQLITE_NOMEM, code::kOutOfMemory},
      {SQLITE_ERROR, code::kInternal},
  };
  // The SQLite number is printed on failure, since the loop would otherwise not tell which case
  // failed.
  for (const Case& c : cases) EXPECT_EQ(FromSqlite(c.sqlite), c.expected) << c.sqlite;
}

}  // namespace
}  // namespace tables

namespace tables {
namespace {

TEST(ResultCodes, ServerStatesTranslateToTheEnginesOwn) {
  struct Case {
    const char* state;
    ResultCode expected;
  };
  // The keys are the five-character SQLSTATE codes PostgreSQL sends with an error. The class, its
  // first two characters, does not settle the result: 23505 is a unique violation and becomes a
  // key violation, while 23502, a null in a NOT NULL column, becomes a failed constraint. A
  // deadlock (40P01) and a lock not available (55P03) both come out as busy. P0001, raised by a
  // function's own RAISE, gives the general server error.
  const Case cases[] = {
      {"00000", code::kOk},
      {"23505", code::kKeyViolation},
      {"23502", code::kConstraintFailed},
      {"40P01", code::kDatabaseBusy},
      {"55P03", code::kDatabaseBusy},
      {"57P01", code::kServerConnectionLost},
      {"08006", code::kServerConnectionLost},
      {"28P01", code::kServerLoginRefused},
      {"3D000", code::kServerDatabaseNotFound},
      {"42P01", code::kTableNotFound},
      {"53100", code::kDiskFull},
      {"22021", 125},
      {"P0001", code::kServerError},
      {"", code::kServerConnectionLost},
  };
  for (const Case& c : cases) EXPECT_EQ(FromServerState(c.state), c.expected) << c.state;
  // These codes belong to work with a server and are not in the list of used codes above, so their
  // texts are looked up here.
  for (ResultCode c :
       {code::kServerUnreachable, code::kServerConnectionLost, code::kServerLoginRefused,
        code::kBadServerSetting, code::kServerDatabaseNotFound, code::kServerError,
        code::kIndexNotAvailable}) {
    EXPECT_NE(ErrorReportText(c), "Undefined errorcode") << c;
  }
}

}  // namespace
}  // namespace tables
