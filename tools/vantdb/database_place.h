// Where a command of vantdb finds its database: a directory, which holds the database's file or,
// in "morvalen.pg", the connection string of a database on a server; or a connection string
// given on the command line (--database CONN and its kin). A connection string is never
// printed: messages name a database by Database::where.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "model/store_file.h"
#include "platform/streams/status.h"
#include "tables/database.h"
#include "tables/engine.h"

namespace vantdb {

struct DatabasePlace {
  std::string directory = ".";
  std::string connection;  // a libpq connection string; empty: the directory says
};

// A database opened by a command (with a local engine, so no other program uses it meanwhile),
// and the store files of its two indexes: "texts.res" in the directory or under the texts path
// of its morvalen.env and "private.res" in the directory, or the names alone for a database that
// keeps its store files.
struct PlacedDatabase {
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::string texts_file;
  std::string private_file;

  // False with a message on `err`. `reporter` (when given) hears the engine's lock messages.
  bool Open(const DatabasePlace& place, std::ostream& err,
            const tables::NetReporter* reporter = nullptr);
  // Closes the database, then its engine.
  void Close() {
    database.reset();
    engine.reset();
  }
  // How messages name the database: the path of its file, or the server.
  std::string where() const;
  // How messages name a store file of it.
  std::string StoreName(const std::string& file) const;
};

// Writes the first `size` bytes of `from` into `to` at the same offsets.
streams::Status CopyStoreBytes(const model::StoreFile& from, std::uint64_t size,
                               model::StoreFile& to);
// Whether the two files hold the same bytes.
streams::Status SameStoreBytes(const model::StoreFile& a, const model::StoreFile& b, bool* same);

}  // namespace vantdb
