/*
 * Gives one byte-file interface over two kinds of storage: a file in a directory, reached through
 * a descriptor, or a file kept inside the database. Open picks the kind by asking the database,
 * and from then on each operation branches on whether `stored_` is set. Both branches report
 * through Status, with system error numbers for directory files and engine texts for stored ones.
 * Writes are not durable until Sync succeeds.
 */
#include "model/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/paths.h"

namespace model {
namespace {

using streams::Status;
namespace code = tables::code;

// Opens an existing file and never creates one; `out` is set only on success.
Status OpenPath(const std::string& path, StoreFile::Mode mode, int* out) {
  const int flags = O_CLOEXEC | (mode == StoreFile::Mode::kRead ? O_RDONLY : O_RDWR);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::IoError("open " + path, errno);
  // The check is made on the open descriptor, so it concerns the very file that will be used. It
  // is needed because a directory can be opened for reading and would fail only at the first read.
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    ::close(fd);
    return Status::IoError("stat " + path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Status::IoError("open " + path + " (not a regular file)",
                           S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  *out = fd;
  return Status::Ok();
}

// Creates `path` empty unless it exists; an existing file is left as it is.
Status CreateIfMissing(const std::string& path) {
  // O_EXCL makes the existence test and the creation one step. If another process creates the file
  // first, EEXIST counts as success and its contents stay untouched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return Status::Ok();
    return Status::IoError("create " + path, errno);
  }
  ::close(fd);
  // The new name itself must outlast a crash before any index row points into the file.
  (void)StoreFile::SyncDirectoryOf(path);
  return Status::Ok();
}

}  // namespace

// The name is taken through `stored_` because the parameter has already been moved from. This
// relies on `stored_` being declared before `path_`, as members are initialized in declaration
// order.
StoreFile::StoreFile(std::unique_ptr<tables::StoredFile> stored, Mode mode)
    : stored_(std::move(stored)), path_(stored_->name() + " in the database"), mode_(mode) {}

StoreFile::~StoreFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Drops the directories and lowers Latin capitals, so "DATA/Texts.DAT" becomes "texts.dat". Paths
// that differ only in directory or Latin case therefore name the same stored file; other bytes are
// kept.
std::string StoreFile::StoredName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

Status StoreFile::Open(const tables::Cursor& index, const std::string& path, Mode mode,
                       Missing missing, std::unique_ptr<StoreFile>* out) {
  tables::Database* database = index.database();
  if (database == nullptr) {
    return Status::IoError("open " + path + " (its database is closed)", EBADF);
  }
  return Open(*database, path, mode, missing, out);
}

Status StoreFile::Open(tables::Database& database, const std::string& path, Mode mode,
                       Missing missing, std::unique_ptr<StoreFile>* out) {
  if (!database.keeps_store_files()) {
    return OpenInDirectory(os::ResolveIgnoringCase(path), mode, missing, out);
  }
  const std::string name = StoredName(path);
  std::unique_ptr<tables::StoredFile> stored;
  const tables::ResultCode rc = database.OpenStoredFile(name, missing == Missing::kCreate, &stored);
  // A missing stored file gets ENOENT, the same number as a missing file in a directory, so
  // callers can test for absence in one way. Other failures get EIO and the engine's text.
  if (rc == code::kCannotOpenFile && missing == Missing::kFail) {
    return Status::IoError("open " + name + " in the database", ENOENT);
  }
  if (rc != code::kOk) {
    return Status::IoError("open " + name + " in the database: " + tables::ErrorReportText(rc),
                           EIO);
  }
  *out = Over(std::move(stored), mode);
  return Status::Ok();
}

std::unique_ptr<StoreFile> StoreFile::Over(std::unique_ptr<tables::StoredFile> file, Mode mode) {
  return std::unique_ptr<StoreFile>(new StoreFile(std::move(file), mode));
}

Status StoreFile::OpenInDirectory(const std::string& path, Mode mode, Missing missing,
                                  std::unique_ptr<StoreFile>* out) {
  int fd = -1;
  Status status = OpenPath(path, mode, &fd);
  // Creation is tried only when the file is absent; a refused permission or a directory in its
  // place is returned as it is. The second open is needed because CreateIfMissing closes its own
  // descriptor and leaves the mode to OpenPath.
  if (!status.ok() && status.error_number() == ENOENT && missing == Missing::kCreate) {
    status = CreateIfMissing(path);
    if (status.ok()) status = OpenPath(path, mode, &fd);
  }
  if (!status.ok()) return status;
  out->reset(new StoreFile(fd, path, mode));
  return Status::Ok();
}

// Flushes the directory entry, which syncing the file itself need not do. The directory is "data"
// for "data/a", "/" for "/a" and "." for a bare "a".
Status StoreFile::SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::IoError("open " + dir, errno);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return Status::IoError("sync " + dir, error);
  return Status::Ok();
}

Status StoreFile::Failed(std::string_view what, tables::ResultCode rc) const {
  return Status::IoError(std::string(what) + " " + path_ + ": " + tables::ErrorReportText(rc), EIO);
}

// EBADF is also what pwrite gives on a descriptor opened for reading, so a refused write looks
// alike for both kinds of storage.
Status StoreFile::RefusedReadOnly() const {
  return Status::IoError("write " + path_ + " (opened for reading)", EBADF);
}

Status StoreFile::Size(std::uint64_t* size) const {
  if (stored_ != nullptr) {
    const tables::ResultCode rc = stored_->Size(size);
    return rc == code::kOk ? Status::Ok() : Failed("size of", rc);
  }
  struct stat info;
  if (::fstat(fd_, &info) != 0) return Status::IoError("stat " + path_, errno);
  *size = static_cast<std::uint64_t>(info.st_size);
  return Status::Ok();
}

// Succeeds only with all `n` bytes. In a file of 100 bytes, 20 bytes at 90 first give 10, then
// pread returns 0 and the result is Truncated. After a failure `out` may hold partial data and
// must not be used.
Status StoreFile::ReadAt(std::uint64_t offset, std::size_t n, std::string* out) const {
  const auto past_the_end = [&] {
    return Status::Truncated(std::to_string(n) + " bytes at " + std::to_string(offset) +
                             " pass the end of " + path_);
  };
  if (stored_ != nullptr) {
    const tables::ResultCode rc = stored_->ReadAt(offset, n, out);
    // The end can show as a result code or as a short string; both become Truncated, as for a
    // directory file.
    if (rc == code::kEndOfTable) return past_the_end();
    if (rc != code::kOk) return Failed("read", rc);
    if (out->size() != n) return past_the_end();
    return Status::Ok();
  }
  out->assign(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got =
        ::pread(fd_, out->data() + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Status::IoError("read " + path_, errno);
    if (got == 0) return past_the_end();
    done += static_cast<std::size_t>(got);
  }
  return Status::Ok();
}

Status StoreFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (stored_ != nullptr) {
    // The mode is enforced here for stored files; for a directory file the flags given to open do
    // it.
    if (mode_ == Mode::kRead) return RefusedReadOnly();
    const tables::ResultCode rc = stored_->WriteAt(offset, bytes);
    return rc == code::kOk ? Status::Ok() : Failed("write", rc);
  }
  // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. An error
  // midway leaves the earlier bytes written.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so EIO stands in for it; treating it as progress would loop
    // forever.
    if (put <= 0) return Status::IoError("write " + path_, put < 0 ? errno : EIO);
    done += static_cast<std::size_t>(put);
  }
  return Status::Ok();
}

Status StoreFile::Truncate(std::uint64_t size) {
  if (stored_ != nullptr) {
    if (mode_ == Mode::kRead) return RefusedReadOnly();
    const tables::ResultCode rc = stored_->Truncate(size);
    return rc == code::kOk ? Status::Ok() : Failed("truncate", rc);
  }
  // A size beyond the present end makes the file longer, and the added part reads as zero bytes.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    return Status::IoError("truncate " + path_, errno);
  }
  return Status::Ok();
}

Status StoreFile::Sync() {
  if (stored_ != nullptr) {
    // Nothing can have been written through a stored file opened for reading, so there is nothing
    // to flush.
    if (mode_ == Mode::kRead) return Status::Ok();
    const tables::ResultCode rc = stored_->Sync();
    return rc == code::kOk ? Status::Ok() : Failed("sync", rc);
  }
  int rc;
  do {
    // fdatasync covers the data and the file size needed to read it back, but not the file's name,
    // which is why a new file has its directory synced at creation.
    rc = ::fdatasync(fd_);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Status::IoError("sync " + path_, errno);
  return Status::Ok();
}

}  // namespace model
