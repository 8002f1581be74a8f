// A table lock (tables/net_locks.h) held for one scope: taken when made, released when the
// scope ends, however it ends. A refused lock has been reported by LockTable; held() is false.
#pragma once

#include "tables/cursor.h"
#include "tables/net_locks.h"

namespace model {

class TableLock {
 public:
  TableLock(tables::Cursor& cursor, int kind)
      : cursor_(cursor), kind_(kind), held_(tables::LockTable(cursor, kind)) {}
  ~TableLock() {
    if (held_) (void)tables::UnlockTable(cursor_, kind_);
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  bool held() const { return held_; }

 private:
  tables::Cursor& cursor_;
  int kind_;
  bool held_;
};

}  // namespace model
