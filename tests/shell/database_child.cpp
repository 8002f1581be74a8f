// A builder for the shell's tests: opens the database of $VANTARO_TEST_DATABASE (the directory
// the program under test works in) with an engine of its own, a local one as the demo's settings
// give, and appends a card (topic 9, article 99), as tulmeso would. What happened goes to the
// file named by $VANTARO_TEST_MARKER: "written", or the engine's error.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/engine_settings.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"

int main() {
  const char* marker = std::getenv("VANTARO_TEST_MARKER");
  const char* directory = std::getenv("VANTARO_TEST_DATABASE");
  if (marker == nullptr || directory == nullptr) return 2;
  std::string outcome = "written";
  std::string detail;
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::unique_ptr<tables::Cursor> carts;
  tables::ResultCode rc = tables::Engine::Open(common::EngineSettings{}, &engine, &detail);
  if (rc == tables::code::kOk) rc = tables::Database::Open(*engine, directory, &database, &detail);
  if (rc == tables::code::kOk) rc = database->OpenCursor("carts", &carts, &detail);
  if (rc == tables::code::kOk) {
    carts->record().Clear();
    rc = carts->record().PutInt16(1, 9);
    if (rc == tables::code::kOk) rc = carts->record().PutInt32(2, 99);
    if (rc == tables::code::kOk) rc = carts->Append();
  }
  if (rc != tables::code::kOk) outcome = tables::ErrorReportText(rc) + " " + detail;
  if (FILE* out = std::fopen(marker, "w")) {
    std::fprintf(out, "%s\n", outcome.c_str());
    std::fclose(out);
  }
  return rc == tables::code::kOk ? 0 : 1;
}
