// paradox_fixture DB_DIR OUT_DIR: writes the five tables of DB_DIR/morvalen.db as Paradox tables
// (CARTS.DB, ...) into OUT_DIR with pxlib's writer, for trying `vantdb import-paradox` by hand on
// a database like the demo's.
#include <iostream>
#include <string>

#include "tests/tools/vantdb/paradox_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: paradox_fixture DB_DIR OUT_DIR\n";
    return 2;
  }
  std::string error;
  if (!vantdb::testing::WriteDatabaseAsParadox(argv[1], argv[2], &error)) {
    std::cerr << "paradox_fixture: " << error << "\n";
    return 1;
  }
  return 0;
}
