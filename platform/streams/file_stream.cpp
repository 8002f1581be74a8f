/*
 * Serves reads and writes at one shared position through two buffers, which never hold bytes at
 * the same time: a read first writes out the pending bytes, and a write first drops the read
 * buffer. The file is accessed with pread and pwrite at explicit offsets, so position_ alone says
 * where the stream is. Failures go into the stream's status, which the public methods return.
 */
#include "platform/streams/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace streams {

FileStream::FileStream(std::size_t buffer_size)
    : buffer_size_(std::max<std::size_t>(buffer_size, 1)) {}

// The result can be dropped here because the stream's status keeps it.
FileStream::FileStream(const std::string& path, FileMode mode, std::size_t buffer_size)
    : FileStream(buffer_size) {
  (void)Open(path, mode);
}

FileStream::~FileStream() { (void)Close(); }

void FileStream::FailIo(const char* what, int error_number) {
  SetError(Status::IoError(std::string(what) + " " + path_, error_number));
}

Status FileStream::Open(const std::string& path, FileMode mode) {
  (void)Close();
  // An error left by the earlier file, including one from closing it, ends here.
  ClearError();
  path_ = path;
  mode_ = mode;
  position_ = 0;
  file_size_ = 0;
  read_buffer_.clear();
  pending_.clear();
  // The descriptor is not passed on to programs the process executes.
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::kRead:
      flags |= O_RDONLY;
      break;
    case FileMode::kReadWrite:
      flags |= O_RDWR;
      break;
    case FileMode::kCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) {
    FailIo("cannot open", errno);
    return status();
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    FailIo("cannot read the size of", errno);
    return status();
  }
  // The size from fstat bounds the reads, and pread needs a file that can seek. No system call
  // failed here, so EINVAL fills in for errno.
  if (!S_ISREG(info.st_mode)) {
    FailIo("not a regular file:", EINVAL);
    return status();
  }
  file_size_ = static_cast<std::uint64_t>(info.st_size);
  return status();
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. After a
// failure the pending bytes are dropped and will not be tried again.
bool FileStream::FlushPending() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done,
                               static_cast<off_t>(write_start_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first, since later calls may change it.
      const int error_number = errno;
      pending_.clear();
      FailIo("cannot write", error_number);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Overwriting inside the file leaves the size alone: 100 bytes at 200 in a file of 5000 keep it
  // at 5000.
  file_size_ = std::max<std::uint64_t>(file_size_, write_start_ + pending_.size());
  pending_.clear();
  return true;
}

Status FileStream::Flush() {
  if (fd_ >= 0 && !pending_.empty()) FlushPending();
  return status();
}

Status FileStream::Close() {
  if (fd_ < 0) return status();
  (void)Flush();
  if (::close(fd_) != 0) FailIo("cannot close", errno);
  // The descriptor is given up even when close fails, so it is never closed twice. A later Close,
  // such as the destructor's, only returns the status.
  fd_ = -1;
  read_buffer_.clear();
  return status();
}

// Pending bytes count at once: 20 of them at 90 in a file of 100 give 110.
std::uint64_t FileStream::DoSize() const {
  if (pending_.empty()) return file_size_;
  return std::max<std::uint64_t>(file_size_, write_start_ + pending_.size());
}

// Pending bytes must end at the position, so they are written before it moves. The read buffer is
// kept, and a seek back into it costs no file access.
void FileStream::DoSeek(std::uint64_t position) {
  if (!pending_.empty()) FlushPending();
  position_ = position;
}

std::size_t FileStream::DoRead(void* out, std::size_t n) {
  if (fd_ < 0) {
    SetError(Status::InvalidArgument("the file stream is not open"));
    return 0;
  }
  if (!pending_.empty() && !FlushPending()) return 0;
  char* dest = static_cast<char*>(out);
  std::size_t done = 0;
  // Each pass either copies from the buffer or refills it. With bytes 0..2047 buffered, a read of
  // 100 at 2000 copies 48, refills at 2048 and copies the other 52.
  while (done < n) {
    const std::uint64_t buffered_end = read_start_ + read_buffer_.size();
    if (position_ >= read_start_ && position_ < buffered_end) {
      const std::size_t offset = static_cast<std::size_t>(position_ - read_start_);
      const std::size_t count = std::min(n - done, read_buffer_.size() - offset);
      std::memcpy(dest + done, read_buffer_.data() + offset, count);
      done += count;
      position_ += count;
      continue;
    }
    if (position_ >= file_size_) break;
    // Refill at the position. A large read bypasses the buffer.
    const std::size_t want = std::max(buffer_size_, n - done);
    read_buffer_.resize(want);
    ssize_t got;
    do {
      got = ::pread(fd_, read_buffer_.data(), want, static_cast<off_t>(position_));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int error_number = errno;
      read_buffer_.clear();
      FailIo("cannot read", error_number);
      break;
    }
    // Cut to what arrived, so that the buffered range covers only real file bytes.
    read_buffer_.resize(static_cast<std::size_t>(got));
    read_start_ = position_;
    if (got == 0) break;  // the file shrank under us
  }
  return done;
}

void FileStream::DoWrite(const void* data, std::size_t n) {
  if (fd_ < 0) {
    SetError(Status::InvalidArgument("the file stream is not open"));
    return;
  }
  if (mode_ == FileMode::kRead) {
    SetError(Status::InvalidArgument(path_ + " is open for reading only"));
    return;
  }
  // The bytes change what a buffered read would see.
  read_buffer_.clear();
  // A write that continues the pending run joins it. One that starts elsewhere needs the run
  // written out first.
  if (!pending_.empty() && position_ != write_start_ + pending_.size() && !FlushPending()) return;
  if (pending_.empty()) write_start_ = position_;
  const char* bytes = static_cast<const char*>(data);
  pending_.insert(pending_.end(), bytes, bytes + n);
  position_ += n;
  if (pending_.size() >= buffer_size_) FlushPending();
}

}  // namespace streams
