// The engine's result codes and their English texts.
//
// Every table operation returns a 16-bit result code; 0 means success. Callers test three codes by
// value (kOk, kRecordNotFound, kEndOfTable); every other code is the engine's own and is meant to
// be shown to the user through its text. All codes and texts live in one table (result_codes.cpp).
//
// Codes 0..137 are the engine core's; codes 400 and above belong to the object layer (cursor and
// record buffer misuse). SQLite's own result codes never leave this layer: FromSqlite() is the
// only place that translates them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tables {

using ResultCode = std::int16_t;

namespace code {
inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kOutOfMemory = 1;
inline constexpr ResultCode kBadBufferSize = 4;
inline constexpr ResultCode kBadMaxTables = 5;
inline constexpr ResultCode kBadMaxRecordBuffers = 6;
inline constexpr ResultCode kBadMaxLocks = 7;
inline constexpr ResultCode kBadMaxFiles = 8;
inline constexpr ResultCode kBadSortOrder = 9;
inline constexpr ResultCode kBadEngineMode = 10;
inline constexpr ResultCode kControlDirectoryNotFound = 11;
inline constexpr ResultCode kDriveNotMapped = 12;
inline constexpr ResultCode kTooManyUsers = 15;
inline constexpr ResultCode kDatabaseInUse = 16;
inline constexpr ResultCode kDatabaseInUseByLocalEngine = 17;
inline constexpr ResultCode kLockFileError = 19;
inline constexpr ResultCode kDirectoryNotFound = 20;
inline constexpr ResultCode kDatabaseNotFound = 21;
inline constexpr ResultCode kDatabaseDamaged = 22;
inline constexpr ResultCode kDirectoryReadOnly = 23;
inline constexpr ResultCode kDatabaseReadOnly = 24;
inline constexpr ResultCode kWriteAheadLog = 25;
inline constexpr ResultCode kDiskFull = 26;
inline constexpr ResultCode kIoError = 27;
inline constexpr ResultCode kAccessDenied = 28;
inline constexpr ResultCode kDatabaseBusy = 29;
inline constexpr ResultCode kTooManyFiles = 30;
inline constexpr ResultCode kCannotOpenFile = 31;
inline constexpr ResultCode kNotADirectory = 33;
inline constexpr ResultCode kDatabaseTooBig = 34;
inline constexpr ResultCode kSchemaChanged = 35;
inline constexpr ResultCode kTableNotFound = 40;
inline constexpr ResultCode kTableStructureMismatch = 41;
inline constexpr ResultCode kTooManyTables = 42;
inline constexpr ResultCode kTooManyRecordBuffers = 43;
inline constexpr ResultCode kUnknownTable = 44;
inline constexpr ResultCode kTableLocked = 45;
inline constexpr ResultCode kTableNotLocked = 46;
inline constexpr ResultCode kBadLockKind = 47;
inline constexpr ResultCode kBookkeepingFailed = 48;
inline constexpr ResultCode kDatabaseExists = 49;
inline constexpr ResultCode kConstraintFailed = 50;
inline constexpr ResultCode kStoredValueInvalid = 64;
inline constexpr ResultCode kKeyViolation = 83;
inline constexpr ResultCode kBlankKeyField = 86;
inline constexpr ResultCode kRecordDeleted = 84;
inline constexpr ResultCode kRecordNotFound = 89;
inline constexpr ResultCode kEndOfTable = 101;
inline constexpr ResultCode kRecordLocked = 102;
inline constexpr ResultCode kTooManyLocks = 103;
inline constexpr ResultCode kInternal = 120;
inline constexpr ResultCode kInterrupted = 121;
inline constexpr ResultCode kMisuse = 122;

// A database on a server (pg_database.h).
inline constexpr ResultCode kServerUnreachable = 140;
inline constexpr ResultCode kServerConnectionLost = 141;
inline constexpr ResultCode kServerLoginRefused = 142;
inline constexpr ResultCode kBadServerSetting = 143;
inline constexpr ResultCode kServerDatabaseNotFound = 144;
inline constexpr ResultCode kServerError = 145;

// Object layer.
inline constexpr ResultCode kBadFieldNumber = 400;
inline constexpr ResultCode kFieldTypeMismatch = 401;
inline constexpr ResultCode kValueOutOfRange = 402;
inline constexpr ResultCode kBadDate = 403;
inline constexpr ResultCode kBadSearchMode = 404;
inline constexpr ResultCode kBadKeyFieldCount = 405;
inline constexpr ResultCode kNoCurrentRecord = 406;
inline constexpr ResultCode kBadLockHandle = 407;
inline constexpr ResultCode kCursorClosed = 408;
inline constexpr ResultCode kEngineClosed = 409;
inline constexpr ResultCode kFieldNotRead = 410;
// Search indexes (title_index.h, word_index.h).
inline constexpr ResultCode kIndexMissing = 411;
inline constexpr ResultCode kIndexOutOfDate = 412;
inline constexpr ResultCode kIndexNotAvailable = 413;
}  // namespace code

// The text of the error report: the engine's text for every code it knows; for another code,
// "Internal error no: N" when 200 <= N <= 250 and "Undefined errorcode" otherwise.
std::string ErrorReportText(ResultCode code);

// The shorter table: only the engine core's codes 0..137, with the same two fallbacks (so an
// object layer code gives "Undefined errorcode").
std::string EngineErrorText(ResultCode code);

// How many codes 0..137 have a text (the shorter table's size).
int EngineCoreCodeCount();

// The engine's code for an SQLite result code (primary or extended). SQLITE_OK gives kOk.
// This is the one place where SQLite's codes are translated.
ResultCode FromSqlite(int sqlite_code);

// The engine's code for a PostgreSQL error (its five-character SQLSTATE; empty: no answer from
// the server, which gives kServerConnectionLost). The one place where they are translated.
ResultCode FromServerState(std::string_view sqlstate);

}  // namespace tables
