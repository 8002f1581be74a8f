// What the fuzz targets of the article text store share besides tests/fuzz/fuzz_support.h: a
// database of their own, made once per process in a fresh directory of the scratch directory (in
// memory on /dev/shm), whose "texts" index they fill with the row an input asks for. A write is
// an engine transaction, so the index is written only when an input asks for another row.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/engine_settings.h"
#include "tables/create_database.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

class TextsDatabase {
 public:
  // The one database of the process; a database that cannot be made stops the run, since no
  // input could then reach the store.
  static TextsDatabase& Get() {
    static TextsDatabase* database = new TextsDatabase();
    return *database;
  }

  tables::Cursor& texts() { return *texts_; }
  // A store file path inside the database's directory.
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  // Leaves the index with no row; false when the engine fails.
  bool ClearRows() {
    only_row_.reset();
    if (texts_->GoToBegin() != tables::code::kOk) return false;
    for (;;) {
      const tables::ResultCode rc = texts_->Next();
      if (rc == tables::code::kEndOfTable) return true;
      if (rc != tables::code::kOk || texts_->DeleteCurrent() != tables::code::kOk) return false;
    }
  }

  // Makes (offset, size, room) the index's only row, for `article`; false when the engine fails.
  // The row that PutOnlyRow made last is kept when it is the one asked for: nothing but
  // ClearRows and PutOnlyRow may write the index in between.
  bool PutOnlyRow(std::int32_t article, std::int32_t offset, std::int32_t size, std::int32_t room) {
    const Row wanted{article, offset, size, room};
    if (only_row_ == wanted) return true;
    if (!ClearRows()) return false;
    tables::Record& row = texts_->record();
    row.Clear();
    tables::ResultCode rc = row.PutInt32(1, article);
    if (rc == tables::code::kOk) rc = row.PutInt32(2, offset);
    if (rc == tables::code::kOk) rc = row.PutInt32(3, size);
    if (rc == tables::code::kOk) rc = row.PutInt32(4, room);
    if (rc == tables::code::kOk) rc = row.PutText(5, "fuzz");
    if (rc != tables::code::kOk || texts_->Append() != tables::code::kOk) return false;
    only_row_ = wanted;
    return true;
  }

 private:
  TextsDatabase() {
    std::string pattern = ProcessFile("texts-db") + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::string detail;
    if (tables::CreateDatabase(dir_, &detail) != tables::code::kOk ||
        tables::Engine::Open(common::EngineSettings{}, &engine_) != tables::code::kOk ||
        tables::Database::Open(*engine_, dir_, &database_) != tables::code::kOk ||
        database_->OpenCursor("texts", &texts_) != tables::code::kOk) {
      std::abort();
    }
    // Best effort: a run that ends with _Exit leaves the directory behind.
    static const std::string* dir = &dir_;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    });
  }

  struct Row {
    std::int32_t article, offset, size, room;
    bool operator==(const Row&) const = default;
  };

  std::string dir_;
  std::optional<Row> only_row_;  // what PutOnlyRow made the index's only row
  std::unique_ptr<tables::Engine> engine_;
  std::unique_ptr<tables::Database> database_;
  std::unique_ptr<tables::Cursor> texts_;
};

}  // namespace fuzz
