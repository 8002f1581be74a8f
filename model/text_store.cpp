/*
 * Keeps article texts as serialized records in one file and finds them through an index table
 * whose rows hold offset, size and room. There is no list of free space: each save derives it from
 * the rows, which is why saving holds a table lock from reading them until the row is written. A
 * save puts the new bytes where no row claims any, syncs them, and only then changes the row; if a
 * step fails, the overwritten bytes are put back. Loading goes from row to bytes to parsed object.
 * The functions at the end open the file and build a store for a single call.
 */
#include "model/text_store.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "model/lines_collection.h"
#include "model/table_lock.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "tables/net_locks.h"

namespace model {
namespace {

namespace code = tables::code;
using streams::Status;
using tables::ResultCode;

// Fields of the index ("texts" layout).
enum IndexField { kArticleNo = 1, kOffset = 2, kSize = 3, kRoom = 4, kTitle = 5 };

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);
// Kept as 64 bits so that offset plus room can be added first and compared afterwards without
// overflowing.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// A full disk, the file size limit and a used-up quota count alike; NotSaved picks its message by
// this.
bool NoRoomOnDisk(const Status& status) {
  const int error = status.error_number();
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// A 32-bit field; a blank reads as 0.
ResultCode GetNumber(const tables::Record& record, int field, std::int32_t* value) {
  bool blank = false;
  return record.GetInt32(field, value, &blank);
}

using namespace streams::literals;
constexpr std::string_view kArticleText = "\x03Текст статьи "_cp;
constexpr std::string_view kDamaged = " повреждён."_cp;
constexpr std::string_view kNotSavedShared =
    " не записан:\n\x03его место в файле текстов\n\x03занято и статьёй "_cp;
constexpr std::string_view kCheckTheStore = ".\n\x03Проверьте: vantdb texts check"_cp;

}  // namespace

std::string DamagedTextMessage(ArticleNo article) {
  return std::string(kArticleText) + std::to_string(article) + std::string(kDamaged);
}

// The article being saved comes first and the one it collides with second, whichever of the two
// begins earlier in the file.
std::string SharedBytesMessage(ArticleNo article, ArticleNo other) {
  return std::string(kArticleText) + std::to_string(article) + std::string(kNotSavedShared) +
         std::to_string(other) + std::string(kCheckTheStore);
}

// Adds to *rows without clearing it. On an engine error the rows read before it stay in the
// vector, so a caller must look at the code before using them.
ResultCode ReadStoredRows(tables::Cursor& index, std::vector<StoredRow>* rows) {
  ResultCode rc = index.GoToBegin();
  // An error inside the body also ends the loop, because rc is tested before the next step is
  // taken.
  while (rc == code::kOk && (rc = index.Next()) == code::kOk) {
    StoredRow row;
    const tables::Record& fields = index.record();
    rc = index.ReadCurrent();
    if (rc == code::kOk) rc = GetNumber(fields, kArticleNo, &row.article);
    if (rc == code::kOk) rc = GetNumber(fields, kOffset, &row.offset);
    if (rc == code::kOk) rc = GetNumber(fields, kSize, &row.size);
    if (rc == code::kOk) rc = GetNumber(fields, kRoom, &row.room);
    if (rc == code::kOk) rows->push_back(row);
  }
  // Running off the end is how a full pass finishes, so it counts as success.
  return rc == code::kEndOfTable ? code::kOk : rc;
}

// Only these kinds are looked for, so no other registered type can be brought to life by
// damaged bytes.
std::unique_ptr<streams::Streamable> ParseStoredRecord(std::string_view record) {
  streams::MemoryStream in(streams::Borrowed{record});
  const std::uint16_t type = in.ReadU16();
  std::unique_ptr<streams::Streamable> object;
  if (type == LinesCollection::kTypeId) {
    object = LinesCollection::Load(in);
  } else if (type == streams::StringCollection::kTypeId) {
    object = streams::StringCollection::Load(in);
  }
  // The object must use up the record exactly. Leftover bytes mean that the row's size or the data
  // is wrong, even when the object itself loaded.
  if (!in.ok() || in.Remaining() != 0) return nullptr;
  return object;
}

// Sweeps the places in order of their beginning and pairs each with every earlier one that still
// reaches into it. With A at 0, size 100, room 150, a B at 120 of size and room 50 meets only A's
// spare room, giving 120 to 150 with records false. A B at 80 shares record bytes, giving 80 to
// 100 with records true.
std::vector<RowOverlap> FindOverlaps(const std::vector<StoredRow>& rows) {
  struct Place {
    ArticleNo article;
    std::int64_t begin, record_end, end;
  };
  std::vector<Place> places;
  for (const StoredRow& row : rows) {
    if (row.offset < 0 || row.size <= 0) continue;
    const std::int64_t begin = row.offset;
    // The larger of size and room is used, so a room smaller than its record still covers the
    // whole record.
    places.push_back({row.article, begin, begin + row.size, begin + std::max(row.size, row.room)});
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.article < b.article;
  });
  std::vector<RowOverlap> overlaps;
  // These point into places, which must not grow or be reordered from here on.
  std::vector<const Place*> open;  // places that began before and have not ended yet
  for (const Place& place : places) {
    // Ends are exclusive: a place that ends at 100 does not overlap one that begins at 100.
    std::erase_if(open, [&](const Place* earlier) { return earlier->end <= place.begin; });
    for (const Place* earlier : open) {
      // The later place begins with its own record, so whether two records collide depends only on
      // where the earlier record ends.
      const bool records = earlier->record_end > place.begin;
      const std::int64_t to = records ? std::min(earlier->record_end, place.record_end)
                                      : std::min(earlier->end, place.end);
      overlaps.push_back({earlier->article, place.article, records, place.begin, to});
    }
    open.push_back(&place);
  }
  return overlaps;
}

TextStore::TextStore(tables::Cursor& index, std::unique_ptr<StoreFile> file,
                     const Reporter& reporter)
    : index_(index), file_(std::move(file)), reporter_(reporter) {}

TextStore::~TextStore() = default;

// Measures by serializing the whole object, so it costs as much as writing it. The result is
// capped to keep the cast within 32 bits.
std::int32_t TextStore::SizeOf(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  return static_cast<std::int32_t>(
      std::min<std::size_t>(out.data().size(), static_cast<std::size_t>(kMaxOffset)));
}

// Only the row goes. The bytes stay in the file and become free because PlaceFor no longer sees a
// claim on them. A missing article gives false without an error being shown.
bool TextStore::Delete(ArticleNo article) {
  index_.record().Clear();
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  if (rc == code::kRecordNotFound) return false;
  if (rc == code::kOk) rc = index_.DeleteCurrent();
  return ShowEngineError(index_, rc) == code::kOk;
}

TextStore::Loaded TextStore::Load(ArticleNo article) {
  tables::RefreshIfChanged(index_);
  index_.record().Clear();
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  if (rc == code::kRecordNotFound) return {LoadOutcome::kNotFound, nullptr};
  if (ShowEngineError(index_, rc) != code::kOk) return {LoadOutcome::kFailed, nullptr};

  bool locked = false;
  // Only a definite answer that another user holds the record stops the load; if the query itself
  // fails, loading goes on.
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

  // A place outside the file, a failed read and bytes that do not parse all come back as null, and
  // all are reported as damage.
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
  // The refusal has already been shown by LockTable, so this returns without a second notice
  // through NotSaved.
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
  // Leaving out the spare room here keeps size plus spare room within 32 bits, as the Room field
  // needs.
  if (record.size() > static_cast<std::size_t>(kMaxOffset - kSpareRoom)) {
    return NotSaved(Status::LimitExceeded("a text of " + std::to_string(record.size()) + " bytes"));
  }
  const auto size = static_cast<std::int32_t>(record.size());

  // Where every text lies, read under the lock: no other station moves one meanwhile.
  std::vector<StoredRow> rows;
  if (ResultCode rc = ReadStoredRows(index_, &rows); rc != code::kOk) return EngineFailure(rc);
  // PlaceFor recognises the article's own row by its address in this vector, so rows must not be
  // copied or changed before that call.
  const auto own_row = std::find_if(rows.begin(), rows.end(),
                                    [&](const StoredRow& row) { return row.article == article; });
  const StoredRow* own = own_row == rows.end() ? nullptr : &*own_row;
  if (own != nullptr) {
    for (const RowOverlap& overlap : FindOverlaps(rows)) {
      // An overlap that touches only spare room does not block the save; shared record bytes do,
      // and only when this article is one of the pair.
      if (!overlap.records || (overlap.first != article && overlap.second != article)) continue;
      const ArticleNo other = overlap.first == article ? overlap.second : overlap.first;
      reporter_.Notice(SharedBytesMessage(article, other));
      return Status::Corrupt("the text of article " + std::to_string(article) +
                             " shares its bytes with article " + std::to_string(other));
    }
  }
  // Decides how much of the old block PlaceFor keeps as taken: a sound record gives up its spare
  // room, while a doubtful one keeps its whole claim within the file.
  const bool own_sound =
      own != nullptr && own->room >= own->size && ReadRecord(own->offset, own->size) != nullptr;

  std::uint64_t file_size = 0;
  // Taken before anything is written, because both undo paths cut the file back to this length.
  if (Status status = file_->Size(&file_size); !status.ok()) return NotSaved(status);
  const Block block = PlaceFor(rows, own, own_sound, size, file_size);
  // Testing the end of the block rather than its beginning also covers the 32-bit casts in PutRow.
  if (block.offset + block.room > kMaxOffset) {
    return NotSaved(
        Status::LimitExceeded(file_->path() + " would pass the 32-bit offsets of its index"));
  }
  std::string previous;
  if (Status status = WriteBlock(record, block, file_size, &previous); !status.ok()) {
    return NotSaved(status);
  }

  // The new record is on the disk; one update of the row now switches the article to it, and
  // the old block becomes free room by that same step.
  index_.record().Clear();
  // Reading all the rows has moved the cursor, so the article has to be searched for again.
  // Whether it is found decides between update and append.
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  const bool found = rc == code::kOk;
  if (found || rc == code::kRecordNotFound) rc = PutRow(article, block, size, title);
  if (rc == code::kOk) rc = found ? index_.UpdateCurrent() : index_.Append();
  // rc keeps the engine's first error, so what the undo meets does not replace the failure that is
  // returned.
  if (rc != code::kOk) UndoBlock(article, block, previous, file_size);
  return EngineFailure(rc);
}

// Best fit over the gaps between claims. With [0,100), [300,400) and [450,500) taken and a size of
// 40, the gap of 50 at 400 beats the gap of 200 at 100. If no gap fits, the block starts after the
// last claim, here at 500, which may lie before the end of the file.
TextStore::Block TextStore::PlaceFor(const std::vector<StoredRow>& rows, const StoredRow* own,
                                     bool own_sound, std::int64_t size, std::uint64_t file_size) {
  std::vector<std::pair<std::int64_t, std::int64_t>> taken;  // [begin, end)
  taken.reserve(rows.size());
  for (const StoredRow& row : rows) {
    if (row.offset < 0) continue;  // points nowhere
    const std::int64_t begin = row.offset;
    std::int64_t end = begin + std::max({row.size, row.room, 0});
    if (&row == own) {
      // Clipping to the file stops a damaged row from pushing new blocks far out: in a file of
      // 1000 bytes, a row at 5000 ends up with no claim at all. Either way the old record's bytes
      // within the file stay taken, so the article's previous text is not overwritten.
      end = own_sound ? begin + row.size : std::min(end, static_cast<std::int64_t>(file_size));
    }
    if (end > begin) taken.emplace_back(begin, end);
  }
  std::sort(taken.begin(), taken.end());
  std::int64_t free_from = 0;
  std::optional<Block> best;
  for (const auto& [begin, end] : taken) {
    // Negative when claims overlap, as with [0,100) and [80,120), which gives -20 and so fails the
    // size test.
    const std::int64_t length = begin - free_from;
    if (length >= size && (!best.has_value() || length < best->room))
      best = Block{free_from, length};
    // The maximum matters when one claim lies inside another: after [0,100), a claim [20,50) must
    // not pull the free point back to 50.
    free_from = std::max(free_from, end);
  }
  if (best.has_value()) {
    // The room held the full gap length during the search, for comparison; now it is cut so that
    // the rest of a large gap stays free.
    best->room = std::min<std::int64_t>(best->room, size + kSpareRoom);
    return *best;
  }
  return {free_from, size + kSpareRoom};
}

Status TextStore::WriteBlock(std::string_view record, const Block& block, std::uint64_t file_size,
                             std::string* previous) {
  const auto at = static_cast<std::uint64_t>(block.offset);
  const std::uint64_t end = at + static_cast<std::uint64_t>(block.room);
  previous->clear();
  // Only the part of the block inside the file has old bytes. For a block of 300 at 900 in a file
  // of 1000, 100 bytes are kept and the undo cuts off the rest.
  if (at < file_size) {
    if (Status status = file_->ReadAt(at, std::min(end, file_size) - at, previous); !status.ok()) {
      return status;
    }
  }
  std::string bytes(record);
  // PlaceFor gives a room of at least the record's size, so this subtraction cannot wrap. The
  // padding fills the block to its end.
  bytes.append(static_cast<std::size_t>(block.room) - record.size(), kSpareByte);
  Status status = file_->WriteAt(at, bytes);
  // The sync must come before the caller changes the row, or a crash could leave the row pointing
  // at bytes that never reached the disk.
  if (status.ok()) status = file_->Sync();
  if (!status.ok()) {
    (void)file_->WriteAt(at, *previous);
    (void)file_->Truncate(file_size);
  }
  return status;
}

void TextStore::UndoBlock(ArticleNo article, const Block& block, const std::string& previous,
                          std::uint64_t file_size) {
  // The engine said the row was not written; the bytes go back only when it plainly was not.
  index_.record().Clear();
  ResultCode rc = index_.record().PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = index_.Search(kFirstMatch, 1);
  if (rc == code::kOk) {
    // Blocks begin at 0 or later, so -1 matches none of them.
    std::int32_t offset = -1;
    rc = index_.ReadCurrent();
    if (rc == code::kOk) rc = GetNumber(index_.record(), kOffset, &offset);
    // If the row already points at the new block, or cannot be read, the new bytes stay; putting
    // the old ones back could destroy the text that the row now names.
    if (rc != code::kOk || offset == block.offset) return;
  } else if (rc != code::kRecordNotFound) {
    return;
  }
  (void)file_->WriteAt(static_cast<std::uint64_t>(block.offset), previous);
  std::uint64_t now = 0;
  if (file_->Size(&now).ok() && now > file_size) (void)file_->Truncate(file_size);
}

// Fills only the cursor's record; the caller then updates or appends. Clearing drops the search
// key, so the article number is set again.
ResultCode TextStore::PutRow(ArticleNo article, const Block& block, std::int32_t size,
                             std::string_view title) {
  tables::Record& row = index_.record();
  row.Clear();
  ResultCode rc = row.PutInt32(kArticleNo, article);
  if (rc == code::kOk) rc = row.PutInt32(kOffset, static_cast<std::int32_t>(block.offset));
  if (rc == code::kOk) rc = row.PutInt32(kSize, size);
  if (rc == code::kOk) rc = row.PutInt32(kRoom, static_cast<std::int32_t>(block.room));
  if (rc == code::kOk) rc = row.PutText(kTitle, title);
  return rc;
}

std::unique_ptr<streams::Streamable> TextStore::ReadRecord(std::int32_t offset,
                                                           std::int32_t size) const {
  std::string record;
  // The bounds are checked before reading, so a damaged size is turned away without a read of that
  // length being tried.
  if (size <= 0 || !InFile(offset, size) ||
      !file_->ReadAt(static_cast<std::uint64_t>(offset), static_cast<std::size_t>(size), &record)
           .ok()) {
    return nullptr;
  }
  return ParseStoredRecord(record);
}

// The 64-bit parameters keep the sum of two 32-bit fields from overflowing. A file whose size
// cannot be read counts as not containing the range.
bool TextStore::InFile(std::int64_t offset, std::int64_t length) const {
  std::uint64_t file_size = 0;
  if (offset < 0 || length < 0 || !file_->Size(&file_size).ok()) return false;
  return static_cast<std::uint64_t>(offset + length) <= file_size;
}

// Hands the status back unchanged, so that a failing step can notify the user and return in one
// statement.
Status TextStore::NotSaved(const Status& status) const {
  reporter_.Notice(NoRoomOnDisk(status) ? text_store_messages::kNotSavedNoRoom
                                        : text_store_messages::kNotSaved);
  return status;
}

// Success passes through as Ok, which lets Save end with this call whether or not the row was
// written.
Status TextStore::EngineFailure(ResultCode code) const {
  if (ShowEngineError(index_, code) == code::kOk) return Status::Ok();
  return Status::IoError("the index table: " + tables::ErrorReportText(code), EIO);
}

// Covers the two types that ParseStoredRecord can produce; any other object gives no lines.
std::vector<std::string> LinesOf(const streams::Streamable& object) {
  if (const auto* lines = dynamic_cast<const LinesCollection*>(&object)) return lines->lines();
  if (const auto* strings = dynamic_cast<const streams::StringCollection*>(&object)) {
    return strings->items();
  }
  return {};
}

// No value means only that another user holds the record. In every other case the caller gets at
// least one line, a single space when there is no text to show.
std::optional<std::vector<std::string>> LoadText(ArticleNo article, tables::Cursor* index,
                                                 const std::string& store_file,
                                                 const Reporter& reporter) {
  const std::vector<std::string> kBlankText{" "};
  if (index == nullptr) {
    reporter.Notice(text_store_messages::kNoIndex);
    return kBlankText;
  }
  std::unique_ptr<StoreFile> file;
  // Creating a missing store even for reading makes a first load end as an article not found, not
  // as an unreadable file.
  if (!StoreFile::Open(*index, store_file, StoreFile::Mode::kRead, StoreFile::Missing::kCreate,
                       &file)
           .ok()) {
    reporter.Notice(text_store_messages::kStoreFileUnreadable);
    return kBlankText;
  }
  TextStore store(*index, std::move(file), reporter);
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
  if (Status status = StoreFile::Open(*index, store_file, StoreFile::Mode::kReadWrite,
                                      StoreFile::Missing::kCreate, &file);
      !status.ok()) {
    // No TextStore exists yet to report the failure, so the notice is given here; after this point
    // Save gives its own.
    reporter.Notice(text_store_messages::kNotSaved);
    return status;
  }
  TextStore store(*index, std::move(file), reporter);
  return store.Save(lines, article, title);
}

Status SaveText(const std::vector<std::string>& lines, ArticleNo article, tables::Cursor* index,
                const std::string& store_file, std::string_view title, const Reporter& reporter) {
  LinesCollection collection;
  for (const std::string& line : lines) {
    // A refused line ends the save before the store file is opened, so the stored text stays as it
    // was.
    if (Status status = collection.Insert(line); !status.ok()) {
      reporter.Notice(text_store_messages::kNotSaved);
      return status;
    }
  }
  return SaveText(collection, article, index, store_file, title, reporter);
}

}  // namespace model
