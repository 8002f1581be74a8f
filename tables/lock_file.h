// The network lock protocol: byte-range locks on the file "morvalen.lck" beside the database.
//
// Every lock is an open-file-description lock (fcntl F_OFD_SETLK), so it belongs to one open of
// the file and dies with it, however the process ends (kill -9 included). The layout of the lock
// space and the rules are in tables/README.md. No call waits: a conflicting lock is refused at
// once (the caller may try again when only a writer's bracket was in the way).
//
// Each station (one open database) claims a slot 0..kSlots-1 and writes its user name into the
// file's data at slot * kNameBytes; a station that holds a lock on a table or row holds the byte
// of its own slot inside that table's or row's range, so a refused request can name the holder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tables/result_codes.h"

namespace tables {

class LockFile {
 public:
  static constexpr int kSlots = 256;
  static constexpr int kNameBytes = 64;
  static constexpr int kTables = 16;

  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Opens (creating when missing) the lock file at `path`, takes the mode lock (a local engine
  // excludes everybody; network engines exclude a local one) and claims a slot under `user`
  // (code page 866). On kDatabaseInUse *holder gets the name of a station found in the file.
  static ResultCode Open(const std::string& path, bool network, const std::string& user,
                         std::unique_ptr<LockFile>* out, std::string* holder);

  // Table lock (either kind; the caller counts kinds). Refused with kTableLocked when another
  // station holds a table lock on `table` or is writing it; *holder gets its name. *writing
  // (when given) turns true when only another station's write was in the way, which ends by
  // itself within one write: the caller may try again.
  ResultCode LockTable(int table, std::string* holder, bool* writing = nullptr);
  void UnlockTable(int table);
  bool HoldsTable(int table) const { return table_held_[table]; }

  // Row lock on the row whose key hashes to `row`; nested locks of one station are counted.
  // *writing as for LockTable.
  ResultCode LockRow(std::uint64_t row, std::string* holder, bool* writing = nullptr);
  void UnlockRow(std::uint64_t row);
  // True when another station holds a lock on the row; *holder gets its name.
  ResultCode RowLockedByOther(std::uint64_t row, bool* locked, std::string* holder);

  // Brackets one write of `table` (and of one existing row when has_row): while the bracket is
  // open no other station can take a lock on them; refused when another holds one.
  ResultCode BeginWrite(int table, bool has_row, std::uint64_t row, std::string* holder);
  void EndWrite();

  // The waiting mark: a shared lock held while this station waits for a database that another
  // station is working on, so that writers let it through between their transactions.
  void SetWaiting(bool waiting);
  // True when another station holds its waiting mark.
  bool OthersWaiting();

  int slot() const { return slot_; }

 private:
  explicit LockFile(int fd) : fd_(fd) {}

  // Range of a table's lock bytes and of a row's lock bytes (kSlots bytes each).
  static std::int64_t TableBase(int table);
  static std::int64_t RowBase(std::uint64_t row);

  // Non-blocking set; returns 0, or EAGAIN when another holds a conflicting lock, or errno.
  int Set(short type, std::int64_t start, std::int64_t length);
  // First lock of another station in the range that conflicts with `type`, as a slot number
  // (-1 none, -2 one not on a slot byte); errno on failure via *error.
  int FindOther(short type, std::int64_t start, std::int64_t length, int* error);
  std::string NameOfSlot(int slot);
  ResultCode Refused(ResultCode refusal, int other_slot, std::string* holder);

  int fd_ = -1;
  int slot_ = -1;
  bool table_held_[kTables] = {};
  std::map<std::uint64_t, int> rows_held_;  // row -> nesting count
  bool waiting_ = false;
  // The open write bracket, for EndWrite.
  std::int64_t write_table_start_ = -1;
  std::int64_t write_row_start_ = -1;
};

}  // namespace tables
