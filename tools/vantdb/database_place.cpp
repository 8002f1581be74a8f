#include "tools/vantdb/database_place.h"

#include "common/engine_settings.h"
#include "tables/layouts.h"
#include "tools/vantdb/texts_commands.h"
#include "viewer/store_text_source.h"

namespace vantdb {

bool PlacedDatabase::Open(const DatabasePlace& place, std::ostream& err,
                          const tables::NetReporter* reporter) {
  std::string detail;
  tables::ResultCode rc = tables::Engine::Open(common::EngineSettings{}, &engine, &detail);
  if (rc == tables::code::kOk) {
    if (reporter != nullptr) engine->set_net_reporter(*reporter);
    if (!place.connection.empty()) {
      rc = tables::code::kMisuse;
      detail = "this build has no engine for a database on a server";
    } else {
      rc = tables::Database::Open(*engine, place.directory, &database, &detail);
    }
  }
  if (rc != tables::code::kOk) {
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    database.reset();
    return false;
  }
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

std::string PlacedDatabase::where() const {
  return database->directory() + "/" + std::string(tables::kDatabaseFileName);
}

std::string PlacedDatabase::StoreName(const std::string& file) const {
  if (database->keeps_store_files()) return file + " of " + where();
  return file;
}

}  // namespace vantdb
