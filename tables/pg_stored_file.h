// A store file kept in a database on a server (stored_file.h): its size in engine_store_files,
// its bytes in pages of pg::kStorePageBytes in engine_store_pages (pg_schema.h). A read fetches
// the pages it spans in one statement; a write reads the pages it only partly covers and writes
// back every page it touches, under the lock of the file's row, so that writers of one file on
// several stations take turns. Private to tables/.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tables/pg_connection.h"
#include "tables/stored_file.h"

namespace tables {

class PgDatabase;

class PgStoredFile final : public StoredFile {
 public:
  // Database::OpenStoredFile's contract.
  static ResultCode Open(PgDatabase& database, std::string_view name, bool create,
                         std::unique_ptr<StoredFile>* out);

  ResultCode Size(std::uint64_t* size) override;
  ResultCode ReadAt(std::uint64_t offset, std::size_t n, std::string* out) override;
  ResultCode WriteAt(std::uint64_t offset, std::string_view bytes) override;
  ResultCode Truncate(std::uint64_t size) override;
  ResultCode Sync() override;

 private:
  explicit PgStoredFile(PgDatabase& database) : database_(database) {}
  // Pages first..last (inclusive) as they are stored: each kStorePageBytes long, zeros where
  // missing or short, concatenated into *out.
  ResultCode ReadPages(std::uint64_t first, std::uint64_t last, std::string* out);
  // The file's size; `lock` (inside a write): its row locked until the transaction ends.
  ResultCode ReadSize(bool lock, std::uint64_t* size);
  ResultCode PutPage(std::uint64_t page, std::string_view bytes);
  ResultCode SetSize(std::uint64_t size);

  PgDatabase& database_;
};

}  // namespace tables
