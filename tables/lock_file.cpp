/*
 * Coordinates stations through byte-range locks on a shared file that also stores their names.
 * Open claims the mode byte and a free slot, and the slot number then picks the station's own byte
 * in each table's and row's range of kSlots bytes. A lasting lock is an exclusive lock on that one
 * byte. A write instead holds a shared lock over the whole range from BeginWrite to EndWrite, so
 * writers coexist but another station's lock keeps them out. Requests return at once; retrying is
 * left to the caller.
 */
#include "tables/lock_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tables {
namespace {

// Offsets of the lock regions. The locks need no data beneath them, so they may lie past the end
// of the file or over the names, which start at byte 0.
constexpr std::int64_t kModeByte = 0;
constexpr std::int64_t kSlotBase = 4096;
constexpr std::int64_t kTableRegion = 65536;
constexpr std::int64_t kWaitByte = std::int64_t{1} << 23;
constexpr std::int64_t kRowRegion = std::int64_t{1} << 24;
constexpr std::uint64_t kRowHashMask = (std::uint64_t{1} << 40) - 1;

bool IsConflict(int error) { return error == EAGAIN || error == EACCES; }

}  // namespace

std::int64_t LockFile::TableBase(int table) { return kTableRegion + std::int64_t{table} * kSlots; }

// Rows whose values agree in the low 40 bits share one range, so a lock on one also blocks the
// other. Row 3 starts at 16777216 + 3 * kSlots.
std::int64_t LockFile::RowBase(std::uint64_t row) {
  return kRowRegion + static_cast<std::int64_t>(row & kRowHashMask) * kSlots;
}

LockFile::~LockFile() {
  if (fd_ >= 0) close(fd_);  // releases every lock of this open at once
}

// These locks belong to this open of the file, not to the process, so two LockFile objects in one
// program exclude each other. The struct is zeroed because the kernel demands l_pid = 0 here.
// Returns 0, EAGAIN for a conflict, or another errno.
int LockFile::Set(short type, std::int64_t start, std::int64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) return 0;
  return IsConflict(errno) ? EAGAIN : errno;
}

// Returns the slot whose lock would block `type`, -1 for none, or -2 for a wider lock; a failed
// query also gives -1, so *error has to be checked. This open's own locks are not reported. An
// F_RDLCK probe meets exclusive locks only, an F_WRLCK probe shared ones too. With start 65536, a
// one-byte lock at 65539 gives slot 3.
int LockFile::FindOther(short type, std::int64_t start, std::int64_t length, int* error) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  *error = 0;
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
    *error = errno;
    return -1;
  }
  if (fl.l_type == F_UNLCK) return -1;
  const std::int64_t offset = fl.l_start - start;
  // A station's lock covers exactly its slot byte; a wider lock is a writer's bracket.
  if (fl.l_len == 1 && offset >= 0 && offset < kSlots) return static_cast<int>(offset);
  return -2;
}

std::string LockFile::NameOfSlot(int slot) {
  if (slot < 0) return {};
  char buffer[kNameBytes] = {};
  const ssize_t n = pread(fd_, buffer, sizeof buffer, off_t{slot} * kNameBytes);
  if (n <= 0) return {};
  return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(n)));
}

ResultCode LockFile::Refused(ResultCode refusal, int other_slot, std::string* holder) {
  if (holder != nullptr) *holder = NameOfSlot(other_slot);
  return refusal;
}

ResultCode LockFile::Open(const std::string& path, bool network, const std::string& user,
                          std::unique_ptr<LockFile>* out, std::string* holder) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EACCES || errno == EROFS ? code::kAccessDenied : code::kLockFileError;
  std::unique_ptr<LockFile> file(new LockFile(fd));

  // Network stations share this byte and a local engine takes it exclusively, so a local engine
  // runs alone. Each early return below destroys `file`, which closes the descriptor and drops the
  // locks taken so far.
  int error = file->Set(network ? F_RDLCK : F_WRLCK, kModeByte, 1);
  if (error == EAGAIN) {
    int find_error = 0;
    const int other = file->FindOther(F_WRLCK, kSlotBase, kSlots, &find_error);
    if (holder != nullptr) *holder = other >= 0 ? file->NameOfSlot(other) : std::string();
    if (network) {
      // Only a local engine takes the mode byte exclusively.
      return code::kDatabaseInUseByLocalEngine;
    }
    return code::kDatabaseInUse;
  }
  if (error != 0) return code::kLockFileError;

  for (int s = 0; s < kSlots; ++s) {
    error = file->Set(F_WRLCK, kSlotBase + s, 1);
    if (error == 0) {
      file->slot_ = s;
      break;
    }
    if (error != EAGAIN) return code::kLockFileError;
  }
  if (file->slot_ < 0) return code::kTooManyUsers;

  char name[kNameBytes] = {};
  std::memcpy(name, user.data(), std::min(user.size(), sizeof name - 1));
  // The whole slot is written, zeros included, so that nothing remains of a longer name left by an
  // earlier station.
  if (pwrite(fd, name, sizeof name, off_t{file->slot_} * kNameBytes) != kNameBytes) {
    return code::kLockFileError;
  }
  *out = std::move(file);
  return code::kOk;
}

ResultCode LockFile::LockTable(int table, std::string* holder, bool* writing) {
  if (writing != nullptr) *writing = false;
  // Table locks are not counted: after two calls a single UnlockTable releases the table, unlike
  // rows.
  if (table_held_[table]) return code::kOk;
  const std::int64_t base = TableBase(table);
  int error = Set(F_WRLCK, base + slot_, 1);
  if (error == EAGAIN) {
    // Nobody but a writer's bracket covers this station's own byte.
    if (writing != nullptr) *writing = true;
    return Refused(code::kTableLocked, -1, holder);
  }
  if (error != 0) return code::kLockFileError;
  // Both sides take their own byte before looking at the others', so two stations asking at once
  // can both be refused but never both granted.
  const int other = FindOther(F_RDLCK, base, kSlots, &error);
  if (error != 0 || other != -1) {
    Set(F_UNLCK, base + slot_, 1);
    if (error != 0) return code::kLockFileError;
    return Refused(code::kTableLocked, other, holder);
  }
  table_held_[table] = true;
  return code::kOk;
}

void LockFile::UnlockTable(int table) {
  if (!table_held_[table]) return;
  Set(F_UNLCK, TableBase(table) + slot_, 1);
  table_held_[table] = false;
}

ResultCode LockFile::LockRow(std::uint64_t row, std::string* holder, bool* writing) {
  if (writing != nullptr) *writing = false;
  row &= kRowHashMask;
  // Rows are counted: after two LockRow calls the first UnlockRow lowers the count to 1 and the
  // second frees the byte. The key is the masked value, so rows that share a range share the count
  // too.
  if (auto it = rows_held_.find(row); it != rows_held_.end()) {
    ++it->second;
    return code::kOk;
  }
  const std::int64_t base = RowBase(row);
  int error = Set(F_WRLCK, base + slot_, 1);
  if (error == EAGAIN) {
    if (writing != nullptr) *writing = true;
    return Refused(code::kRecordLocked, -1, holder);
  }
  if (error != 0) return code::kLockFileError;
  const int other = FindOther(F_RDLCK, base, kSlots, &error);
  if (error != 0 || other != -1) {
    Set(F_UNLCK, base + slot_, 1);
    if (error != 0) return code::kLockFileError;
    return Refused(code::kRecordLocked, other, holder);
  }
  rows_held_[row] = 1;
  return code::kOk;
}

void LockFile::UnlockRow(std::uint64_t row) {
  row &= kRowHashMask;
  auto it = rows_held_.find(row);
  if (it == rows_held_.end()) return;
  if (--it->second > 0) return;
  rows_held_.erase(it);
  Set(F_UNLCK, RowBase(row) + slot_, 1);
}

ResultCode LockFile::RowLockedByOther(std::uint64_t row, bool* locked, std::string* holder) {
  row &= kRowHashMask;
  int error = 0;
  // An F_RDLCK probe passes over a writer's shared bracket, so a row being written does not count
  // as locked.
  const int other = FindOther(F_RDLCK, RowBase(row), kSlots, &error);
  if (error != 0) return code::kLockFileError;
  *locked = other != -1;
  if (*locked && holder != nullptr) *holder = NameOfSlot(other);
  return code::kOk;
}

void LockFile::SetWaiting(bool waiting) {
  if (waiting == waiting_) return;
  // A refused or failed mark only costs the station its turn; the wait goes on regardless.
  waiting_ = Set(waiting ? F_RDLCK : F_UNLCK, kWaitByte, 1) == 0 ? waiting : false;
}

bool LockFile::OthersWaiting() {
  int error = 0;
  // Waiting marks are shared locks, so that several stations can wait together; only an exclusive
  // probe conflicts with them.
  return FindOther(F_WRLCK, kWaitByte, 1, &error) != -1 && error == 0;
}

ResultCode LockFile::BeginWrite(int table, bool has_row, std::uint64_t row, std::string* holder) {
  write_table_start_ = -1;
  write_row_start_ = -1;
  // A range where this station already holds its byte is skipped: the bracket would turn that
  // exclusive byte into a shared one, and EndWrite would then release it. For the same reason
  // LockTable and LockRow on the range must not come between BeginWrite and EndWrite.
  if (!table_held_[table]) {
    // A shared lock over the whole range: refused while any other station holds its byte there.
    const std::int64_t base = TableBase(table);
    const int error = Set(F_RDLCK, base, kSlots);
    if (error == EAGAIN) {
      int find_error = 0;
      return Refused(code::kTableLocked, FindOther(F_RDLCK, base, kSlots, &find_error), holder);
    }
    if (error != 0) return code::kLockFileError;
    write_table_start_ = base;
  }
  row &= kRowHashMask;
  if (has_row && rows_held_.find(row) == rows_held_.end()) {
    const std::int64_t base = RowBase(row);
    const int error = Set(F_RDLCK, base, kSlots);
    if (error != 0) {
      // Takes back the table's bracket, so a refused write leaves none behind.
      EndWrite();
      if (error != EAGAIN) return code::kLockFileError;
      int find_error = 0;
      return Refused(code::kRecordLocked, FindOther(F_RDLCK, base, kSlots, &find_error), holder);
    }
    write_row_start_ = base;
  }
  return code::kOk;
}

// A start of -1 means no bracket was taken, so a second call does nothing and locks held before
// the write stay in place.
void LockFile::EndWrite() {
  if (write_table_start_ >= 0) Set(F_UNLCK, write_table_start_, kSlots);
  if (write_row_start_ >= 0) Set(F_UNLCK, write_row_start_, kSlots);
  write_table_start_ = -1;
  write_row_start_ = -1;
}

}  // namespace tables
