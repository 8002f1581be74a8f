#include "model/store_repair.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>

#include "model/store_file.h"
#include "model/table_lock.h"
#include "tables/net_locks.h"

namespace model {
namespace {

namespace code = tables::code;
using streams::Status;
using tables::ResultCode;

// Fields of the index ("texts" layout).
enum IndexField { kArticleNo = 1, kOffset = 2, kRoom = 4 };

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// A readable text and where it goes in the fresh file.
struct Piece {
  StoredRow row;
  std::string record;
  std::int64_t offset = 0;
  std::int64_t room = 0;
  bool moved = false;
};

Status EngineStatus(const char* what, ResultCode rc) {
  return Status::IoError(std::string(what) + ": " + tables::ErrorReportText(rc), EIO);
}

// The first of "FILE.old", "FILE.old2", ... that does not exist.
std::string KeptName(const std::string& store_file) {
  for (int n = 1;; ++n) {
    std::string name = store_file + ".old" + (n == 1 ? std::string() : std::to_string(n));
    // A name that cannot even be looked at is taken too: keeping the file there then fails
    // with a message.
    if (::access(name.c_str(), F_OK) != 0) return name;
  }
}

// The readable texts of `rows` in `file` (null when there is none); the others go to
// *unreadable.
Status ReadPieces(const StoreFile* file, const std::vector<StoredRow>& rows,
                  std::vector<Piece>* pieces, std::vector<StoredRow>* unreadable) {
  std::uint64_t file_size = 0;
  if (file != nullptr) {
    if (Status status = file->Size(&file_size); !status.ok()) return status;
  }
  for (const StoredRow& row : rows) {
    Piece piece{row, {}, row.offset, std::max(row.size, row.room)};
    const bool in_file = file != nullptr && row.offset >= 0 && row.size > 0 &&
                         static_cast<std::uint64_t>(row.offset) + row.size <= file_size;
    if (in_file) {
      Status status = file->ReadAt(static_cast<std::uint64_t>(row.offset),
                                   static_cast<std::size_t>(row.size), &piece.record);
      if (!status.ok()) return status;
    }
    if (in_file && ParseStoredRecord(piece.record) != nullptr) {
      pieces->push_back(std::move(piece));
    } else {
      unreadable->push_back(row);
    }
  }
  return Status::Ok();
}

// Places every piece: in offset order, a record that begins inside one kept before it moves
// after the last block; a kept room ends where the next kept record begins.
Status PlacePieces(std::vector<Piece>* pieces) {
  std::sort(pieces->begin(), pieces->end(), [](const Piece& a, const Piece& b) {
    return a.row.offset != b.row.offset ? a.row.offset < b.row.offset
                                        : a.row.article < b.row.article;
  });
  std::int64_t kept_end = 0;  // the end of the records kept so far
  Piece* previous = nullptr;  // the last piece kept
  for (Piece& piece : *pieces) {
    if (piece.row.offset < kept_end) {
      piece.moved = true;
      continue;
    }
    if (previous != nullptr)
      previous->room = std::min(previous->room, piece.offset - previous->offset);
    kept_end = piece.offset + piece.row.size;
    previous = &piece;
  }
  std::int64_t tail = 0;
  for (const Piece& piece : *pieces) {
    if (!piece.moved) tail = std::max(tail, piece.offset + piece.room);
  }
  for (Piece& piece : *pieces) {
    if (!piece.moved) continue;
    piece.offset = tail;
    piece.room = piece.row.size + kSpareRoom;
    tail += piece.room;
  }
  if (tail > kMaxOffset) {
    return Status::LimitExceeded("the copies would pass the 32-bit offsets of the index");
  }
  return Status::Ok();
}

// Writes every piece at its place into `file`, followed by spare bytes to the end of its room.
Status WritePieces(StoreFile& file, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    std::string bytes = piece.record;
    bytes.append(static_cast<std::size_t>(piece.room - piece.row.size), kSpareByte);
    if (Status status = file.WriteAt(static_cast<std::uint64_t>(piece.offset), bytes);
        !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

// The fresh store file `path`: every piece at its place; synced.
Status WriteFreshFile(const std::string& path, const std::vector<Piece>& pieces) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return Status::IoError("remove " + path, errno);
  std::unique_ptr<StoreFile> file;
  Status status = StoreFile::OpenInDirectory(path, StoreFile::Mode::kReadWrite,
                                             StoreFile::Missing::kCreate, &file);
  if (status.ok()) status = WritePieces(*file, pieces);
  if (status.ok()) status = file->Sync();
  return status;
}

// Moves the copied rows, cuts the rooms and drops the unreadable rows. REQUIRES: a transaction
// of the index's database runs.
ResultCode UpdateRows(tables::Cursor& index, const std::vector<Piece>& pieces,
                      const std::vector<StoredRow>& unreadable) {
  const auto find = [&](ArticleNo article) {
    index.record().Clear();
    ResultCode rc = index.record().PutInt32(kArticleNo, article);
    return rc == code::kOk ? index.Search(kFirstMatch, 1) : rc;
  };
  for (const Piece& piece : pieces) {
    if (piece.offset == piece.row.offset && piece.room == piece.row.room) continue;
    ResultCode rc = find(piece.row.article);
    if (rc == code::kOk) rc = index.ReadCurrent();
    if (rc == code::kOk)
      rc = index.record().PutInt32(kOffset, static_cast<std::int32_t>(piece.offset));
    if (rc == code::kOk) rc = index.record().PutInt32(kRoom, static_cast<std::int32_t>(piece.room));
    if (rc == code::kOk) rc = index.UpdateCurrent();
    if (rc != code::kOk) return rc;
  }
  for (const StoredRow& row : unreadable) {
    ResultCode rc = find(row.article);
    if (rc == code::kOk) rc = index.DeleteCurrent();
    if (rc != code::kOk) return rc;
  }
  return code::kOk;
}

// A store in the directory: the fresh file is written beside the old one, the old one gets a
// second name, the fresh one takes its name, and then the rows change.
Status RepairInDirectory(tables::Database& database, tables::Cursor& index,
                         const std::string& store_file, bool had_file,
                         const std::vector<Piece>& pieces, RepairOutcome* outcome) {
  const std::string fresh = store_file + ".new";
  Status status = WriteFreshFile(fresh, pieces);
  if (!status.ok()) {
    (void)::unlink(fresh.c_str());
    return status;
  }
  // The old file keeps its bytes under a second name before the fresh one takes its place; each
  // readable text has the same Offset in both, so readers notice nothing.
  if (had_file) {
    const std::string kept = KeptName(store_file);
    if (::link(store_file.c_str(), kept.c_str()) != 0) {
      status = Status::IoError("keep " + store_file + " as " + kept, errno);
      (void)::unlink(fresh.c_str());
      return status;
    }
    outcome->kept_file = kept;
  }
  if (::rename(fresh.c_str(), store_file.c_str()) != 0) {
    status = Status::IoError("rename " + fresh + " to " + store_file, errno);
    (void)::unlink(fresh.c_str());
    if (!outcome->kept_file.empty()) (void)::unlink(outcome->kept_file.c_str());
    outcome->kept_file.clear();
    return status;
  }
  (void)StoreFile::SyncDirectoryOf(store_file);

  if (ResultCode rc =
          database.RunInTransaction([&] { return UpdateRows(index, pieces, outcome->unreadable); });
      rc != code::kOk) {
    return EngineStatus("the index (its rows are as they were)", rc);
  }
  return Status::Ok();
}

// A store the database keeps: one transaction copies the old file to its second name, writes
// the fresh bytes in its place and changes the rows, so readers see the old store or the
// repaired one and nothing in between.
Status RepairInDatabase(tables::Database& database, tables::Cursor& index,
                        const std::string& store_file, const StoreFile* old_file,
                        const std::vector<Piece>& pieces, RepairOutcome* outcome) {
  const std::string name = StoreFile::StoredName(store_file);
  std::string kept;
  if (old_file != nullptr) {
    for (int n = 1; kept.empty(); ++n) {
      const std::string candidate = name + ".old" + (n == 1 ? std::string() : std::to_string(n));
      std::unique_ptr<StoreFile> there;
      const Status status = StoreFile::Open(database, candidate, StoreFile::Mode::kRead,
                                            StoreFile::Missing::kFail, &there);
      if (!status.ok() && status.error_number() == ENOENT) kept = candidate;
      if (!status.ok() && status.error_number() != ENOENT) return status;
    }
  }
  Status status;
  const ResultCode rc = database.RunInTransaction([&]() -> ResultCode {
    const auto failed = [&](Status why) {
      status = std::move(why);
      return code::kIoError;
    };
    if (old_file != nullptr) {
      std::unique_ptr<StoreFile> copy;
      std::uint64_t size = 0;
      if (Status s = old_file->Size(&size); !s.ok()) return failed(s);
      if (Status s = StoreFile::Open(database, kept, StoreFile::Mode::kReadWrite,
                                     StoreFile::Missing::kCreate, &copy);
          !s.ok()) {
        return failed(s);
      }
      constexpr std::uint64_t kChunk = 1 << 20;
      std::string bytes;
      for (std::uint64_t at = 0; at < size; at += kChunk) {
        const auto n = static_cast<std::size_t>(std::min(kChunk, size - at));
        if (Status s = old_file->ReadAt(at, n, &bytes); !s.ok()) return failed(s);
        if (Status s = copy->WriteAt(at, bytes); !s.ok()) return failed(s);
      }
    }
    std::unique_ptr<StoreFile> fresh;
    Status s = StoreFile::Open(database, name, StoreFile::Mode::kReadWrite,
                               StoreFile::Missing::kCreate, &fresh);
    if (s.ok()) s = fresh->Truncate(0);
    if (s.ok()) s = WritePieces(*fresh, pieces);
    if (!s.ok()) return failed(s);
    return UpdateRows(index, pieces, outcome->unreadable);
  });
  if (!status.ok()) return status;
  if (rc != code::kOk) return EngineStatus("the store (nothing was changed)", rc);
  outcome->kept_file = kept.empty() ? std::string() : kept + " in the database";
  return Status::Ok();
}

}  // namespace

Status RepairStore(tables::Database& database, tables::Cursor& index, const std::string& store_file,
                   RepairOutcome* outcome) {
  TableLock lock(index, 2);
  if (!lock.held()) {
    return Status::IoError("the index of " + store_file + " is locked by another user", EACCES);
  }
  tables::RefreshIfChanged(index);
  std::vector<StoredRow> rows;
  if (ResultCode rc = ReadStoredRows(index, &rows); rc != code::kOk) {
    return EngineStatus("the index", rc);
  }
  std::unique_ptr<StoreFile> old_file;
  Status status = StoreFile::Open(database, store_file, StoreFile::Mode::kRead,
                                  StoreFile::Missing::kFail, &old_file);
  if (!status.ok() && status.error_number() != ENOENT) return status;

  std::vector<Piece> pieces;
  status = ReadPieces(old_file.get(), rows, &pieces, &outcome->unreadable);
  if (status.ok()) status = PlacePieces(&pieces);
  if (!status.ok()) return status;
  outcome->texts = static_cast<int>(pieces.size());
  for (const Piece& piece : pieces) {
    if (piece.moved) outcome->copied.push_back(piece.row);
  }
  if (database.keeps_store_files()) {
    return RepairInDatabase(database, index, store_file, old_file.get(), pieces, outcome);
  }
  return RepairInDirectory(database, index, store_file, old_file != nullptr, pieces, outcome);
}

}  // namespace model
