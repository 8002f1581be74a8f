#include "model/text_store.h"

#include <cerrno>
#include <limits>
#include <utility>

#include "model/lines_collection.h"
#include "model/table_lock.h"
#include "platform/os/paths.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "tables/net_locks.h"

namespace model {
namespace {

namespace code = tables::code;
using streams::Status;
using tables::ResultCode;

// Fields of the index ("texts" layout) and of a free-block table.
enum IndexField { kArticleNo = 1, kOffset = 2, kSize = 3, kRoom = 4, kTitle = 5 };
enum FreeBlockField { kBlockSize = 1, kBlockOffset = 2 };

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);
constexpr int kClosest = static_cast<int>(tables::SearchMode::kClosest);
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

bool NoRoomOnDisk(const Status& status) {
  const int error = status.error_number();
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// A stored object of one of the two kinds that fills `record` exactly; nullptr for anything
// else. Only these kinds are looked for, so no other registered type can be brought to life by
// damaged bytes.
std::unique_ptr<streams::Streamable> ParseRecord(std::string_view record) {
  streams::MemoryStream in(streams::Borrowed{record});
  const std::uint16_t type = in.ReadU16();
  std::unique_ptr<streams::Streamable> object;
  if (type == LinesCollection::kTypeId) {
    object = LinesCollection::Load(in);
  } else if (type == streams::StringCollection::kTypeId) {
    object = streams::StringCollection::Load(in);
  }
  if (!in.ok() || in.Remaining() != 0) return nullptr;
  return object;
}

// A 32-bit field; a blank reads as 0.
ResultCode GetNumber(const tables::Record& record, int field, std::int32_t* value) {
  bool blank = false;
  return record.GetInt32(field, value, &blank);
}

// The store file of `path`, opened as asked; a missing one is created empty first.
Status OpenStoreFile(const std::string& path, StoreFile::Mode mode,
                     std::unique_ptr<StoreFile>* file) {
  Status status = StoreFile::Open(path, mode, file);
  if (status.ok() || status.error_number() != ENOENT) return status;
  status = StoreFile::CreateIfMissing(path);
  if (!status.ok()) return status;
  return StoreFile::Open(path, mode, file);
}

}  // namespace

std::string DamagedTextMessage(ArticleNo article) {
  using namespace streams::literals;
  return std::string("\x03Текст статьи "_cp) + std::to_string(article) +
         std::string(" повреждён."_cp);
}

TextStore::TextStore(tables::Cursor& index, tables::Cursor* free_blocks,
                     std::unique_ptr<StoreFile> file, const Reporter& reporter)
    : index_(index), free_blocks_(free_blocks), file_(std::move(file)), reporter_(reporter) {}

TextStore::~TextStore() = default;

std::int32_t TextStore::SizeOf(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  return static_cast<std::int32_t>(
      std::min<std::size_t>(out.data().size(), static_cast<std::size_t>(kMaxOffset)));
}

bool TextStore::Delete(ArticleNo article) {
  index_.record().Clear();
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  if (rc == code::kRecordNotFound) return false;
  Block block;
  if (rc == code::kOk) rc = index_.ReadCurrent();
  if (rc == code::kOk) rc = GetNumber(index_.record(), kOffset, &block.offset);
  if (rc == code::kOk) rc = GetNumber(index_.record(), kRoom, &block.room);
  // The row goes first: a block listed as free while a row still points into it would be
  // handed to another text.
  if (rc == code::kOk) rc = index_.DeleteCurrent();
  if (ShowEngineError(index_, rc) != code::kOk) return false;
  if (free_blocks_ != nullptr && InFile(block.offset, block.room)) AddFreeBlock(block);
  return true;
}

TextStore::Loaded TextStore::Load(ArticleNo article) {
  tables::RefreshIfChanged(index_);
  index_.record().Clear();
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  if (rc == code::kRecordNotFound) return {LoadOutcome::kNotFound, nullptr};
  if (ShowEngineError(index_, rc) != code::kOk) return {LoadOutcome::kFailed, nullptr};

  bool locked = false;
  if (index_.IsRecordLockedByOther(&locked) == code::kOk && locked) {
    reporter_.Notice(index_.lock_holder());
    return {LoadOutcome::kLocked, nullptr};
  }
  std::int32_t offset = 0;
  std::int32_t size = 0;
  rc = index_.ReadCurrent();
  if (rc == code::kOk) rc = GetNumber(index_.record(), kOffset, &offset);
  if (rc == code::kOk) rc = GetNumber(index_.record(), kSize, &size);
  if (ShowEngineError(index_, rc) != code::kOk) return {LoadOutcome::kFailed, nullptr};

  std::unique_ptr<streams::Streamable> object = ReadRecord(offset, size);
  if (object == nullptr) {
    reporter_.Notice(DamagedTextMessage(article));
    return {LoadOutcome::kDamaged, nullptr};
  }
  return {LoadOutcome::kLoaded, std::move(object)};
}

Status TextStore::Save(const streams::Streamable& object, ArticleNo article,
                       std::string_view title) {
  TableLock lock(index_, 2);
  if (!lock.held()) {
    return Status::IoError("the index of " + file_->path() + " is locked by another user", EACCES);
  }
  tables::RefreshIfChanged(index_);

  // The record is put together once: its length is the Size, and SizeOf would only make it
  // again.
  streams::MemoryStream out;
  out.WriteObject(object);
  if (!out.ok()) return NotSaved(out.status());
  const std::string_view record = out.data();
  if (record.size() > static_cast<std::size_t>(kMaxOffset - kSpareRoom)) {
    return NotSaved(Status::LimitExceeded("a text of " + std::to_string(record.size()) + " bytes"));
  }
  const auto size = static_cast<std::int32_t>(record.size());

  index_.record().Clear();
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  if (rc == code::kRecordNotFound) {
    Block block;
    if (Status status = WriteAtEnd(record, &block); !status.ok()) return NotSaved(status);
    rc = PutRow(article, block, size, title);
    if (rc == code::kOk) rc = index_.Append();
    if (rc != code::kOk) (void)file_->Truncate(static_cast<std::uint64_t>(block.offset));
    return EngineFailure(rc);
  }
  Block old;
  std::int32_t old_size = 0;
  if (rc == code::kOk) rc = index_.ReadCurrent();
  if (rc == code::kOk) rc = GetNumber(index_.record(), kOffset, &old.offset);
  if (rc == code::kOk) rc = GetNumber(index_.record(), kSize, &old_size);
  if (rc == code::kOk) rc = GetNumber(index_.record(), kRoom, &old.room);
  if (rc != code::kOk) return EngineFailure(rc);
  // A damaged row's block is neither rewritten nor given away: it may lie in another text.
  const bool old_is_sound = InFile(old.offset, old.room) && old_size <= old.room &&
                            ReadRecord(old.offset, old_size) != nullptr;

  if (old_is_sound && old.room >= size) return RewriteInPlace(record, old);

  if (const std::optional<Block> free = TakeFreeBlock(size)) {
    if (Status status = file_->WriteAt(static_cast<std::uint64_t>(free->offset), record);
        !status.ok()) {
      AddFreeBlock(*free);
      return NotSaved(status);
    }
    rc = PutRow(article, *free, size, title);
    if (rc == code::kOk) rc = index_.UpdateCurrent();
    if (rc != code::kOk) AddFreeBlock(*free);
    return EngineFailure(rc);
  }

  Block block;
  if (Status status = WriteAtEnd(record, &block); !status.ok()) return NotSaved(status);
  rc = PutRow(article, block, size, title);
  if (rc == code::kOk) rc = index_.UpdateCurrent();
  if (rc != code::kOk) {
    (void)file_->Truncate(static_cast<std::uint64_t>(block.offset));
    return EngineFailure(rc);
  }
  if (old_is_sound && free_blocks_ != nullptr) AddFreeBlock(old);
  return Status::Ok();
}

Status TextStore::RewriteInPlace(std::string_view record, const Block& block) {
  const auto offset = static_cast<std::uint64_t>(block.offset);
  std::string previous;
  if (Status status = file_->ReadAt(offset, record.size(), &previous); !status.ok()) {
    return NotSaved(status);
  }
  if (Status status = file_->WriteAt(offset, record); !status.ok()) {
    (void)file_->WriteAt(offset, previous);
    return NotSaved(status);
  }
  // The buffer still holds the row as read: only Size changes.
  ResultCode rc = index_.record().PutInt32(kSize, static_cast<std::int32_t>(record.size()));
  if (rc == code::kOk) rc = index_.UpdateCurrent();
  if (rc != code::kOk) (void)file_->WriteAt(offset, previous);
  return EngineFailure(rc);
}

Status TextStore::WriteAtEnd(std::string_view record, Block* block) {
  std::uint64_t end = 0;
  if (Status status = file_->Size(&end); !status.ok()) return status;
  const std::uint64_t room = record.size() + kSpareRoom;
  if (end + room > static_cast<std::uint64_t>(kMaxOffset)) {
    return Status::LimitExceeded(file_->path() + " would pass the 32-bit offsets of its index");
  }
  std::string bytes(record);
  bytes.append(kSpareRoom, kSpareByte);
  if (Status status = file_->WriteAt(end, bytes); !status.ok()) {
    (void)file_->Truncate(end);
    return status;
  }
  block->offset = static_cast<std::int32_t>(end);
  block->room = static_cast<std::int32_t>(room);
  return Status::Ok();
}

std::optional<TextStore::Block> TextStore::TakeFreeBlock(std::int32_t size) {
  if (free_blocks_ == nullptr) return std::nullopt;
  tables::Cursor& blocks = *free_blocks_;
  std::int32_t count = 0;
  ResultCode rc = blocks.RecordCount(&count);
  if (rc == code::kOk && count == 0) return std::nullopt;
  blocks.record().Clear();
  if (rc == code::kOk) rc = blocks.record().PutInt32(kBlockSize, size);
  if (rc == code::kOk) rc = blocks.Search(kClosest, 1);
  if (rc == code::kEndOfTable) return std::nullopt;  // every block is smaller
  if (rc == code::kRecordNotFound) rc = code::kOk;   // the next larger block
  Block block;
  if (rc == code::kOk) rc = blocks.ReadCurrent();
  if (rc == code::kOk) rc = GetNumber(blocks.record(), kBlockSize, &block.room);
  if (rc == code::kOk) rc = GetNumber(blocks.record(), kBlockOffset, &block.offset);
  if (ShowEngineError(blocks, rc) != code::kOk) return std::nullopt;
  // A damaged row is left where it is rather than trusted with a text.
  if (block.room < size || !InFile(block.offset, block.room)) return std::nullopt;
  if (ShowEngineError(blocks, blocks.DeleteCurrent()) != code::kOk) return std::nullopt;
  return block;
}

void TextStore::AddFreeBlock(const Block& block) {
  tables::Cursor& blocks = *free_blocks_;
  blocks.record().Clear();
  ResultCode rc = blocks.record().PutInt32(kBlockSize, block.room);
  if (rc == code::kOk) rc = blocks.record().PutInt32(kBlockOffset, block.offset);
  if (rc == code::kOk) rc = blocks.Append();
  ShowEngineError(blocks, rc);
}

ResultCode TextStore::PutRow(ArticleNo article, const Block& block, std::int32_t size,
                             std::string_view title) {
  tables::Record& row = index_.record();
  row.Clear();
  ResultCode rc = row.PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = row.PutInt32(kOffset, block.offset);
  if (rc == code::kOk) rc = row.PutInt32(kSize, size);
  if (rc == code::kOk) rc = row.PutInt32(kRoom, block.room);
  if (rc == code::kOk) rc = row.PutText(kTitle, title);
  return rc;
}

std::unique_ptr<streams::Streamable> TextStore::ReadRecord(std::int32_t offset,
                                                           std::int32_t size) const {
  std::string record;
  if (size <= 0 || !InFile(offset, size) ||
      !file_->ReadAt(static_cast<std::uint64_t>(offset), static_cast<std::size_t>(size), &record)
           .ok()) {
    return nullptr;
  }
  return ParseRecord(record);
}

bool TextStore::InFile(std::int64_t offset, std::int64_t length) const {
  std::uint64_t file_size = 0;
  if (offset < 0 || length < 0 || !file_->Size(&file_size).ok()) return false;
  return static_cast<std::uint64_t>(offset + length) <= file_size;
}

Status TextStore::NotSaved(const Status& status) const {
  reporter_.Notice(NoRoomOnDisk(status) ? text_store_messages::kNotSavedNoRoom
                                        : text_store_messages::kNotSaved);
  return status;
}

Status TextStore::EngineFailure(ResultCode code) const {
  if (ShowEngineError(index_, code) == code::kOk) return Status::Ok();
  return Status::IoError("the index table: " + tables::ErrorReportText(code), EIO);
}

std::vector<std::string> LinesOf(const streams::Streamable& object) {
  if (const auto* lines = dynamic_cast<const LinesCollection*>(&object)) return lines->lines();
  if (const auto* strings = dynamic_cast<const streams::StringCollection*>(&object)) {
    return strings->items();
  }
  return {};
}

std::optional<std::vector<std::string>> LoadText(ArticleNo article, tables::Cursor* index,
                                                 const std::string& store_file,
                                                 const Reporter& reporter) {
  const std::vector<std::string> kBlankText{" "};
  if (index == nullptr) {
    reporter.Notice(text_store_messages::kNoIndex);
    return kBlankText;
  }
  std::unique_ptr<StoreFile> file;
  if (!OpenStoreFile(os::ResolveIgnoringCase(store_file), StoreFile::Mode::kRead, &file).ok()) {
    reporter.Notice(text_store_messages::kStoreFileUnreadable);
    return kBlankText;
  }
  TextStore store(*index, nullptr, std::move(file), reporter);
  const TextStore::Loaded loaded = store.Load(article);
  if (loaded.outcome == TextStore::LoadOutcome::kLocked) return std::nullopt;
  std::vector<std::string> lines;
  if (loaded.object != nullptr) lines = LinesOf(*loaded.object);
  if (lines.empty()) return kBlankText;
  return lines;
}

Status SaveText(const streams::Streamable& lines, ArticleNo article, tables::Cursor* index,
                const std::string& store_file, std::string_view title, const Reporter& reporter) {
  if (index == nullptr) {
    reporter.Notice(text_store_messages::kNoIndex);
    return Status::NotFound("the index table of " + store_file);
  }
  std::unique_ptr<StoreFile> file;
  if (Status status =
          OpenStoreFile(os::ResolveIgnoringCase(store_file), StoreFile::Mode::kReadWrite, &file);
      !status.ok()) {
    reporter.Notice(text_store_messages::kNotSaved);
    return status;
  }
  TextStore store(*index, nullptr, std::move(file), reporter);
  return store.Save(lines, article, title);
}

Status SaveText(const std::vector<std::string>& lines, ArticleNo article, tables::Cursor* index,
                const std::string& store_file, std::string_view title, const Reporter& reporter) {
  LinesCollection collection;
  for (const std::string& line : lines) {
    if (Status status = collection.Insert(line); !status.ok()) {
      reporter.Notice(text_store_messages::kNotSaved);
      return status;
    }
  }
  return SaveText(collection, article, index, store_file, title, reporter);
}

}  // namespace model
