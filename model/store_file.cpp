#include "model/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace model {

StoreFile::~StoreFile() { ::close(fd_); }

streams::Status StoreFile::Open(const std::string& path, Mode mode,
                                std::unique_ptr<StoreFile>* out) {
  const int flags = O_CLOEXEC | (mode == Mode::kRead ? O_RDONLY : O_RDWR);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return streams::Status::IoError("open " + path, errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return streams::Status::IoError("stat " + path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return streams::Status::IoError("open " + path + " (not a regular file)",
                                    S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  out->reset(new StoreFile(fd, path, mode));
  return streams::Status::Ok();
}

streams::Status StoreFile::CreateIfMissing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return streams::Status::Ok();
    return streams::Status::IoError("create " + path, errno);
  }
  ::close(fd);
  // The new name itself must outlast a crash before any index row points into the file.
  (void)SyncDirectoryOf(path);
  return streams::Status::Ok();
}

streams::Status StoreFile::SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return streams::Status::IoError("open " + dir, errno);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return streams::Status::IoError("sync " + dir, error);
  return streams::Status::Ok();
}

streams::Status StoreFile::Size(std::uint64_t* size) const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) return streams::Status::IoError("stat " + path_, errno);
  *size = static_cast<std::uint64_t>(info.st_size);
  return streams::Status::Ok();
}

streams::Status StoreFile::ReadAt(std::uint64_t offset, std::size_t n, std::string* out) const {
  out->assign(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got =
        ::pread(fd_, out->data() + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return streams::Status::IoError("read " + path_, errno);
    if (got == 0) {
      return streams::Status::Truncated(std::to_string(n) + " bytes at " + std::to_string(offset) +
                                        " pass the end of " + path_);
    }
    done += static_cast<std::size_t>(got);
  }
  return streams::Status::Ok();
}

streams::Status StoreFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return streams::Status::IoError("write " + path_, put < 0 ? errno : EIO);
    done += static_cast<std::size_t>(put);
  }
  return streams::Status::Ok();
}

streams::Status StoreFile::Truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    return streams::Status::IoError("truncate " + path_, errno);
  }
  return streams::Status::Ok();
}

streams::Status StoreFile::Sync() {
  int rc;
  do {
    rc = ::fdatasync(fd_);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return streams::Status::IoError("sync " + path_, errno);
  return streams::Status::Ok();
}

}  // namespace model
