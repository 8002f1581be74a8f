/*
 * Opens the database a vantdb command works on, and copies or compares whole store files.
 * PlacedDatabase::Open makes an engine, opens the database by connection string or directory, then
 * settles the two store names; where and StoreName need that open database. CopyStoreBytes and
 * SameStoreBytes work in chunks on store files the caller has already opened.
 */
#include "tools/vantdb/database_place.h"

#include <algorithm>

#include "common/engine_settings.h"
#include "tools/vantdb/texts_commands.h"
#include "viewer/store_text_source.h"

namespace vantdb {
namespace {

// Bytes read at a time: a store of 2,500,000 bytes goes as two chunks of 1,048,576 and a last one
// of 402,848.
constexpr std::uint64_t kChunk = 1 << 20;

}  // namespace

bool PlacedDatabase::Open(const DatabasePlace& place, std::ostream& err,
                          const tables::NetReporter* reporter) {
  std::string detail;
  tables::ResultCode rc = tables::Engine::Open(common::EngineSettings{}, &engine, &detail);
  if (rc == tables::code::kOk) {
    if (reporter != nullptr) engine->set_net_reporter(*reporter);
    if (!place.connection.empty()) {
      rc = tables::Database::OpenServer(*engine, place.connection, &database, &detail);
    } else {
      rc = tables::Database::Open(*engine, place.directory, &database, &detail);
    }
  }
  if (rc != tables::code::kOk) {
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    // A failed Open leaves no database; the engine, if it was made, stays until Close or
    // destruction.
    database.reset();
    return false;
  }
  // Such a database holds the stores itself, so plain names take the place of paths.
  if (database->keeps_store_files()) {
    texts_file = std::string(viewer::kTextsContainer);
    private_file = std::string(viewer::kPrivateContainer);
    return true;
  }
  if (!StoreFileOf(place.directory, &texts_file, err)) {
    database.reset();
    return false;
  }
  private_file = viewer::StoreFilePath(place.directory, "", viewer::kPrivateContainer).path;
  return true;
}

std::string PlacedDatabase::where() const { return database->where(); }

std::string PlacedDatabase::StoreName(const std::string& file) const {
  if (database->keeps_store_files()) return file + " " + where();
  return file;
}

streams::Status CopyStoreBytes(const model::StoreFile& from, std::uint64_t size,
                               model::StoreFile& to) {
  std::string bytes;
  for (std::uint64_t at = 0; at < size; at += kChunk) {
    const auto n = static_cast<std::size_t>(std::min(kChunk, size - at));
    if (streams::Status status = from.ReadAt(at, n, &bytes); !status.ok()) return status;
    if (streams::Status status = to.WriteAt(at, bytes); !status.ok()) return status;
  }
  return streams::Status::Ok();
}

streams::Status SameStoreBytes(const model::StoreFile& a, const model::StoreFile& b, bool* same) {
  std::uint64_t size_a = 0;
  std::uint64_t size_b = 0;
  if (streams::Status status = a.Size(&size_a); !status.ok()) return status;
  if (streams::Status status = b.Size(&size_b); !status.ok()) return status;
  *same = size_a == size_b;
  std::string bytes_a, bytes_b;
  // Unequal sizes skip the loop and the first unequal chunk ends it; two empty files count as the
  // same.
  for (std::uint64_t at = 0; *same && at < size_a; at += kChunk) {
    const auto n = static_cast<std::size_t>(std::min(kChunk, size_a - at));
    if (streams::Status status = a.ReadAt(at, n, &bytes_a); !status.ok()) return status;
    if (streams::Status status = b.ReadAt(at, n, &bytes_b); !status.ok()) return status;
    *same = bytes_a == bytes_b;
  }
  return streams::Status::Ok();
}

}  // namespace vantdb
