// The open file of an article text store, read and written at explicit offsets.
//
// Unlike a buffered stream, every write reaches the file before WriteAt returns and reports its
// own failure, so the text store can tell exactly which of its writes failed and undo it; Sync
// makes what was written durable before an index row is pointed at it. The file is never
// truncated on opening: a store file is only ever created when none exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/status.h"

namespace model {

class StoreFile {
 public:
  enum class Mode { kRead, kReadWrite };

  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;
  ~StoreFile();

  // Opens the existing file `path`. A missing file gives an IoError with errno ENOENT.
  static streams::Status Open(const std::string& path, Mode mode, std::unique_ptr<StoreFile>* out);
  // Creates `path` empty unless it exists; an existing file is left as it is.
  static streams::Status CreateIfMissing(const std::string& path);
  // Makes the names in the directory of `path` (a new file, a rename) durable.
  static streams::Status SyncDirectoryOf(const std::string& path);

  const std::string& path() const { return path_; }
  Mode mode() const { return mode_; }

  streams::Status Size(std::uint64_t* size) const;
  // Reads exactly `n` bytes at `offset` into *out; Truncated when the file ends before.
  streams::Status ReadAt(std::uint64_t offset, std::size_t n, std::string* out) const;
  // Writes all of `bytes` at `offset`; on failure some of them may have been written.
  streams::Status WriteAt(std::uint64_t offset, std::string_view bytes);
  // Cuts the file to `size` bytes.
  streams::Status Truncate(std::uint64_t size);
  // Waits until everything written so far, and the file's length, are on the disk.
  streams::Status Sync();

 private:
  StoreFile(int fd, std::string path, Mode mode) : fd_(fd), path_(std::move(path)), mode_(mode) {}

  int fd_;
  std::string path_;
  Mode mode_;
};

}  // namespace model
