// The article text store: one file of stored line collections and the index table that says
// where each article's collection lies.
//
// Store file ("texts.res", "private.res"): bytes without a header. Each stored object is one
// stream record (16-bit type id, then the fields). A record is followed by spare bytes 0x20 up to
// the end of its room (64 of them for a record written at the end of the file). The index table
// has the "texts" layout:
//
//   1 ArticleNo  32-bit, key
//   2 Offset     32-bit, where the article's record begins
//   3 Size       32-bit, the length of the record
//   4 Room       32-bit, the bytes from Offset that belong to the article (record + spare)
//   5 Title      text, 255
//
// A row's block is [Offset, Offset + Room). Free room is not listed anywhere: every byte of the
// file that no row's block covers is free, so freeing a block is the same durable step as
// pointing its row elsewhere. A save never writes over a byte that a row points at: it writes
// the new record into free room (the smallest piece that holds it, the article's own spare bytes
// after its record included) or after the last block, makes it durable, and only then points
// the row at it in one engine transaction. A kill at any moment leaves the row on the old record
// or on the new one, both whole; what a killed save wrote before is free room again.
//
// Stored objects are line collections of one of two kinds, LinesCollection (10000) and the
// string collection (51) that the work-file import writes; both give their lines in stored
// order. A row whose Offset or Size points outside the file, or whose bytes are no such record
// of exactly Size bytes, is a damaged text: it loads as none, with a message; its block is never
// written over nor given to another text. Two rows whose records share bytes (a damage only
// another program leaves) are refused by a save of either, which names both articles.
//
// Locks (tables/net_locks.h): Save holds table lock kind 2 on the index; Load takes none but
// refuses a row that another station has locked and names that station's user. Every failure
// has been shown to the user when an operation returns: engine errors through ShowEngineError,
// the rest through the Reporter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "model/store_file.h"
#include "platform/streams/cp866.h"
#include "platform/streams/status.h"
#include "platform/streams/streamable.h"
#include "tables/cursor.h"

namespace model {

using ArticleNo = std::int32_t;

// The spare bytes written after a record at the end of the file.
inline constexpr int kSpareRoom = 64;
inline constexpr char kSpareByte = 0x20;

// Messages of the store, code page 866, centred.
namespace text_store_messages {
using namespace streams::literals;
// A store without its index table: a database made without "privtexts".
inline constexpr std::string_view kNoIndex =
    "\x03Личные дополнения не могут быть сохранены:\n\x03в базе нет таблицы privtexts."_cp;
// The new text could not be written; the stored one is kept.
inline constexpr std::string_view kNotSaved = "\x03Текст статьи не записан."_cp;
inline constexpr std::string_view kNotSavedNoRoom =
    "\x03Текст статьи не записан:\n\x03на диске нет места."_cp;
// The store file exists and cannot be opened.
inline constexpr std::string_view kStoreFileUnreadable = "\x03Не могу открыть файл текстов."_cp;
}  // namespace text_store_messages

// A row that points at no readable record.
std::string DamagedTextMessage(ArticleNo article);
// A save of `article` refused because the record of `other` shares its bytes.
std::string SharedBytesMessage(ArticleNo article, ArticleNo other);

// Where an index row says its article's text lies.
struct StoredRow {
  ArticleNo article = 0;
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::int32_t room = 0;
};

// Two rows whose places in the store file share bytes [from, to): their records
// (`records`), or only the room of one of them.
struct RowOverlap {
  ArticleNo first = 0;  // the row that begins first (the smaller number when both begin together)
  ArticleNo second = 0;
  bool records = false;
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// Every row of `index` (the "texts" layout), in key order.
tables::ResultCode ReadStoredRows(tables::Cursor& index, std::vector<StoredRow>* rows);

// The stored object that fills `record` exactly, of one of the two kinds; nullptr for any other
// bytes.
std::unique_ptr<streams::Streamable> ParseStoredRecord(std::string_view record);

// Every pair of `rows` that overlap, ordered by where they begin. A row with a negative Offset or
// a Size below 1 points nowhere and overlaps nothing; a Room below Size counts as Size.
std::vector<RowOverlap> FindOverlaps(const std::vector<StoredRow>& rows);

class TextStore {
 public:
  enum class LoadOutcome {
    kLoaded,
    kNotFound,  // the index has no row for the article
    kLocked,    // another station has locked the row; its user's name has been shown
    kDamaged,   // the row points at no readable record; the message has been shown
    kFailed,    // the index could not be searched; the engine error has been shown
  };
  struct Loaded {
    LoadOutcome outcome = LoadOutcome::kNotFound;
    std::unique_ptr<streams::Streamable> object;  // set when kLoaded
  };

  // REQUIRES: `index` has the "texts" layout; `file` is open on the store file (opened for
  // reading, only Load and Delete work). The store borrows the cursor and the reporter and owns
  // the file, which it closes when destroyed.
  TextStore(tables::Cursor& index, std::unique_ptr<StoreFile> file,
            const Reporter& reporter = NoReporter());
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore();

  // The bytes `object` takes as a stream record: its type id and its fields.
  static std::int32_t SizeOf(const streams::Streamable& object);

  // Gives up the article's place: its index row is deleted, and with it its block becomes free
  // room. False when there was no row or the engine failed (shown).
  bool Delete(ArticleNo article);

  // The article's stored object, a LinesCollection or a StringCollection.
  Loaded Load(ArticleNo article);

  // Stores `object` as the article's text under `title`, in free room as described above:
  // Room = Size + 64 after the last block, or the piece taken (at most Size + 64) in free room;
  // a new article gets a new row, an existing one's row gets all five fields. Refused with a
  // message when the article's record shares bytes with another row's. On any failure the
  // index row is as before and the store file's bytes too.
  streams::Status Save(const streams::Streamable& object, ArticleNo article,
                       std::string_view title);

 private:
  struct Block {
    std::int64_t offset = 0;
    std::int64_t room = 0;
  };

  // Where a record of `size` bytes goes: the smallest piece of free room that holds it, else
  // after the last block. Free is what no row's block covers; of the saved article's own row
  // (`own`, null for a new article) only a sound record counts, its spare bytes are free to it,
  // and of a damaged one only what lies in the file.
  static Block PlaceFor(const std::vector<StoredRow>& rows, const StoredRow* own, bool own_sound,
                        std::int64_t size, std::uint64_t file_size);
  // Writes the record and its spare bytes into `block` and syncs the file; *previous gets the
  // bytes that were there. A failure puts them back and cuts the file to `file_size` again.
  streams::Status WriteBlock(std::string_view record, const Block& block, std::uint64_t file_size,
                             std::string* previous);
  // Puts back what WriteBlock replaced, unless the article's row points at `block` after all.
  void UndoBlock(ArticleNo article, const Block& block, const std::string& previous,
                 std::uint64_t file_size);
  // Puts the five fields of an index row into the index's buffer.
  tables::ResultCode PutRow(ArticleNo article, const Block& block, std::int32_t size,
                            std::string_view title);
  // The stored object of exactly `size` bytes at `offset`, or nullptr when there is none.
  std::unique_ptr<streams::Streamable> ReadRecord(std::int32_t offset, std::int32_t size) const;
  // Does [offset, offset + length) lie within the file? A damaged row's block does not.
  bool InFile(std::int64_t offset, std::int64_t length) const;
  // Shows that the text was not saved and returns `status`.
  streams::Status NotSaved(const streams::Status& status) const;
  // Shows an engine error and returns it as a status.
  streams::Status EngineFailure(tables::ResultCode code) const;

  tables::Cursor& index_;
  std::unique_ptr<StoreFile> file_;
  const Reporter& reporter_;
};

// The lines of the article's text in `store_file` (a native path; found under another letter
// case too; the database's stored file of that name when the index's database keeps its store
// files, as StoreFile::Open says): the stored lines in their order, or one line holding a single
// space when the article has no stored text, its text is damaged or the store file cannot be read
// (the last two with a message). A missing store file is created empty. Nothing when another
// station has locked the article's row (its user's name has been shown). `index` null means the
// store's index table is missing: one blank line and text_store_messages::kNoIndex.
std::optional<std::vector<std::string>> LoadText(ArticleNo article, tables::Cursor* index,
                                                 const std::string& store_file,
                                                 const Reporter& reporter = NoReporter());

// Stores `lines` (a LinesCollection or a StringCollection) as the article's text with TextStore::
// Save; a missing store file is created. On failure, shown to the user already, the stored text
// is the old one. `index` null: text_store_messages::kNoIndex and nothing is stored.
streams::Status SaveText(const streams::Streamable& lines, ArticleNo article, tables::Cursor* index,
                         const std::string& store_file, std::string_view title,
                         const Reporter& reporter = NoReporter());
// The same for plain lines, stored as a LinesCollection; each line at most 255 bytes.
streams::Status SaveText(const std::vector<std::string>& lines, ArticleNo article,
                         tables::Cursor* index, const std::string& store_file,
                         std::string_view title, const Reporter& reporter = NoReporter());

// The lines of a stored object of either kind; empty for any other object.
std::vector<std::string> LinesOf(const streams::Streamable& object);

}  // namespace model
