// A store file ("texts.res", "private.res") that the database itself keeps, for an engine whose
// stations share nothing but the database server.
//
// It behaves as the file would: bytes at explicit offsets, no header, a length that grows when a
// write passes the end. A write is part of the database's present transaction when one runs
// (Database::RunInTransaction), otherwise its own; Sync returns once everything written so far is
// committed and durable, so the text store may point an index row at it afterwards. Names are
// the file names in lower case ("texts.res"); each name is its own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tables/result_codes.h"

namespace tables {

class StoredFile {
 public:
  StoredFile() = default;
  StoredFile(const StoredFile&) = delete;
  StoredFile& operator=(const StoredFile&) = delete;
  virtual ~StoredFile() = default;

  const std::string& name() const { return name_; }

  virtual ResultCode Size(std::uint64_t* size) = 0;
  // Reads exactly `n` bytes at `offset` into *out; kEndOfTable when the file ends before.
  virtual ResultCode ReadAt(std::uint64_t offset, std::size_t n, std::string* out) = 0;
  // Writes all of `bytes` at `offset`; a gap before `offset` past the end reads as zero bytes.
  virtual ResultCode WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Cuts the file to `size` bytes (or lengthens it with zero bytes).
  virtual ResultCode Truncate(std::uint64_t size) = 0;
  // Everything written so far is committed and durable.
  virtual ResultCode Sync() = 0;

 protected:
  std::string name_;
};

}  // namespace tables
