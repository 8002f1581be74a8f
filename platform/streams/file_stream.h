// A buffered stream over a file, with seek, for collection files and resource files.
//
// Open modes: kRead (an existing file, read only), kReadWrite (an existing file), kCreate (create
// the file or empty an existing one, then read and write). A failure to open leaves the stream
// failed with an IoError status that names the file and carries errno; so do failed reads and
// writes. Bytes written stay in the buffer until Flush(), a seek, a read, Close() or the
// destructor; only Flush() and Close() report a failure of that last write, so call Close() when
// the data matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/streams/stream.h"

namespace streams {

enum class FileMode { kRead, kReadWrite, kCreate };

class FileStream : public Stream {
 public:
  static constexpr std::size_t kDefaultBufferSize = 2048;

  // A closed stream; Open() opens it.
  explicit FileStream(std::size_t buffer_size = kDefaultBufferSize);
  // Opens `path` at once; status() tells whether that worked.
  FileStream(const std::string& path, FileMode mode, std::size_t buffer_size = kDefaultBufferSize);
  ~FileStream() override;

  // Opens `path`, closing a file opened before. Returns the stream's status afterwards; a fresh
  // open clears an earlier failure.
  Status Open(const std::string& path, FileMode mode);
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Writes the buffered bytes to the file.
  Status Flush();
  // Flush, then close the file. Returns the stream's status.
  Status Close();

 protected:
  std::size_t DoRead(void* out, std::size_t n) override;
  void DoWrite(const void* data, std::size_t n) override;
  void DoSeek(std::uint64_t position) override;
  std::uint64_t DoPosition() const override { return position_; }
  std::uint64_t DoSize() const override;

 private:
  // Writes the pending bytes at write_start_; false (and a failed status) when that fails.
  bool FlushPending();
  void FailIo(const char* what, int error_number);

  int fd_ = -1;
  std::string path_;
  FileMode mode_ = FileMode::kRead;
  std::size_t buffer_size_;
  std::uint64_t position_ = 0;
  std::uint64_t file_size_ = 0;  // size on disk, not counting the pending bytes
  // Read buffer: file bytes [read_start_, read_start_ + read_buffer_.size()).
  std::vector<char> read_buffer_;
  std::uint64_t read_start_ = 0;
  // Pending bytes that belong at [write_start_, write_start_ + pending_.size()); the position is
  // at their end while there are any.
  std::vector<char> pending_;
  std::uint64_t write_start_ = 0;
};

}  // namespace streams
