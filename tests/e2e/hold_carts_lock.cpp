// A second station for the end-to-end tests: takes the table lock of kind 1 on "carts" through a
// network engine and holds it, so that vantaro running beside it meets another user's lock.
//
//   hold_carts_lock DIR USER SECONDS
//
// DIR holds morvalen.db; USER (UTF-8) is the station's user name, the one vantaro must name; the
// control directory is "C:\" of VANTARO_DRIVE_C. Prints "locked" once the lock is held, then sleeps
// SECONDS (or until killed) and ends; exit code 1 with a line on stderr when it cannot lock.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/engine_settings.h"
#include "platform/streams/cp866.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hold_carts_lock DIR USER SECONDS\n");
    return 2;
  }
  common::EngineSettings settings;
  settings.mode = 1;
  settings.control_directory = "C:\\";
  settings.user_name = streams::Utf8ToCp866(argv[2]);  // the engine keeps names in code page 866
  std::string detail;
  std::unique_ptr<tables::Engine> engine;
  if (tables::Engine::Open(settings, &engine, &detail) != tables::code::kOk) {
    std::fprintf(stderr, "hold_carts_lock: engine: %s\n", detail.c_str());
    return 1;
  }
  std::unique_ptr<tables::Database> database;
  if (tables::Database::Open(*engine, argv[1], &database, &detail) != tables::code::kOk) {
    std::fprintf(stderr, "hold_carts_lock: database: %s\n", detail.c_str());
    return 1;
  }
  std::unique_ptr<tables::Cursor> carts;
  if (database->OpenCursor("carts", &carts, &detail) != tables::code::kOk) {
    std::fprintf(stderr, "hold_carts_lock: carts: %s\n", detail.c_str());
    return 1;
  }
  if (carts->LockTable(1) != tables::code::kOk) {
    std::fprintf(stderr, "hold_carts_lock: the lock was refused\n");
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  sleep(static_cast<unsigned>(std::atoi(argv[3])));
  (void)carts->UnlockTable(1);
  return 0;
}
