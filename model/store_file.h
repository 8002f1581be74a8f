// The open file of an article text store, read and written at explicit offsets.
//
// Unlike a buffered stream, every write reaches the file before WriteAt returns and reports its
// own failure, so the text store can tell exactly which of its writes failed and undo it; Sync
// makes what was written durable before an index row is pointed at it. The file is never
// truncated on opening: a store file is only ever created when none exists.
//
// Where a store file lives is the database's business: a database on a server keeps its store
// files itself (tables::StoredFile), so that stations share nothing but the server; any other
// database has them as files in the directory (or under the texts path). Every user of a store
// opens its file with StoreFile::Open for the store's index, which asks the index's database, so
// nothing reads or writes "texts.res" behind the engine's back. The file's bytes are the same
// either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/status.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/stored_file.h"

namespace model {

class StoreFile {
 public:
  enum class Mode { kRead, kReadWrite };
  enum class Missing {
    kFail,    // a missing store gives an IoError with errno ENOENT
    kCreate,  // a missing store is created empty
  };

  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  ~StoreFile();

  // The store file `path` (a native path, found under another letter case too) of the store
  // whose index table is `index`. When the index's database keeps its store files, it is the
  // database's stored file named as the last part of `path` in lower case ("texts.res") and the
  // directory part is not used; otherwise the file at `path`.
  static streams::Status Open(const tables::Cursor& index, const std::string& path, Mode mode,
                              Missing missing, std::unique_ptr<StoreFile>* out);
  // The same for a store of `database`.
  static streams::Status Open(tables::Database& database, const std::string& path, Mode mode,
                              Missing missing, std::unique_ptr<StoreFile>* out);
  // A store file over a file that a database keeps (or any other StoredFile, as in tests).
  static std::unique_ptr<StoreFile> Over(std::unique_ptr<tables::StoredFile> file, Mode mode);
  // The name under which a database keeps the store file of `path`: its last part, in lower case.
  static std::string StoredName(std::string_view path);

  // The file `path` in the directory, whatever the database. Only for a file that no index
  // points into (a fresh copy, an export): a store's own file is opened with the functions above.
  static streams::Status OpenInDirectory(const std::string& path, Mode mode, Missing missing,
                                         std::unique_ptr<StoreFile>* out);
  // Makes the names in the directory of `path` (a new file, a rename) durable.
  static streams::Status SyncDirectoryOf(const std::string& path);

  // The file's path, or for a file the database keeps its name and where it is.
  const std::string& path() const { return path_; }
  Mode mode() const { return mode_; }
  // Whether the database keeps the file (rather than the directory).
  bool in_database() const { return stored_ != nullptr; }

  streams::Status Size(std::uint64_t* size) const;
  // Reads exactly `n` bytes at `offset` into *out; Truncated when the file ends before.
  streams::Status ReadAt(std::uint64_t offset, std::size_t n, std::string* out) const;
  // Writes all of `bytes` at `offset`; on failure some of them may have been written.
  streams::Status WriteAt(std::uint64_t offset, std::string_view bytes);
  // Cuts the file to `size` bytes.
  streams::Status Truncate(std::uint64_t size);
  // Waits until everything written so far, and the file's length, are on the disk (for a file
  // the database keeps: committed, or part of the database's present transaction).
  streams::Status Sync();

 private:
  StoreFile(int fd, std::string path, Mode mode) : fd_(fd), path_(std::move(path)), mode_(mode) {}
  StoreFile(std::unique_ptr<tables::StoredFile> stored, Mode mode);

  // A failure of the database that keeps the file, as a status naming `what` was done.
  streams::Status Failed(std::string_view what, tables::ResultCode code) const;
  streams::Status RefusedReadOnly() const;

  int fd_ = -1;
  std::unique_ptr<tables::StoredFile> stored_;  // set when the database keeps the file
  std::string path_;
  Mode mode_;
};

}  // namespace model
