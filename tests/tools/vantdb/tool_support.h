// What the vantdb tests share: a fresh directory, the tool run with captured output, and SQL on
// the database as another program would run it.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vantdb/vantdb.h"

namespace vantdb::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantdb-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Db() const { return path_ + "/morvalen.db"; }

 private:
  std::string path_;
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Writes `bytes` to the file `name` in `dir`; returns its path.
inline std::string WriteFile(const TempDir& dir, const std::string& name,
                             const std::string& bytes) {
  const std::string path = dir.path() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline Outcome RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

inline int Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// The rows of a query, each row's columns joined by "|" (NULL as "NULL"), rows by "\n".
inline std::string SqlRows(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(
        db, sql,
        [](void* out, int n, char** values, char**) {
          auto& text = *static_cast<std::string*>(out);
          for (int i = 0; i < n; ++i) {
            if (i > 0) text += '|';
            text += values[i] != nullptr ? values[i] : "NULL";
          }
          text += '\n';
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace vantdb::testing
