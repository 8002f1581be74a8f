// The title index: the folded titles of "carts", kept by the engine in bookkeeping tables beside
// it, so that "the cards whose title holds this text" needs no pass over the table.
//
// Objects (made by TitleIndex::Create; the program never makes them):
//   engine_titles     FTS5 over one column, Folded; trigram tokenizer, case sensitive,
//                     detail=none. One row for every card a title search can find (Topic a
//                     16-bit number, ArticleNo a 32-bit number >= 0), rowid Topic * 2^32 +
//                     ArticleNo (so rowid order is key order), holding the card's Title as a
//                     cursor reads it (code page 866, cut to 60), folded, in UTF-8.
//   engine_title_log  (Topic, ArticleNo) WITHOUT ROWID: the cards written since the index last
//                     took them in. Three triggers on "carts", engine_carts_titles_insert,
//                     _update and _delete, log the old and the new key of every insert, delete
//                     and change of a key or a title, whoever writes: this engine or any other
//                     SQLite client.
//   engine_indexes    (Name, Definition, NextDocument, Superseded): the row 'titles' holds
//                     what the titles were folded with.
//
// Triggers cannot fold (a client other than this engine has no folding function), hence the log:
// Update() folds the logged cards' titles and replaces their rows, and every answer of the index
// comes after an Update. A new index logs every card and is filled by its first Update.
//
// Candidates: the trigram index knows which three-character pieces a title holds, not where, so
// for a text of four or more characters it may name a few cards whose title holds every piece of
// the text but not the text itself. It never misses one that holds it; callers test each
// candidate as a scan would. A text of fewer than three characters cannot be looked up here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/result_codes.h"
#include "tables/sqlite_statement.h"

namespace tables {

class Database;

// A folding of code page 866 bytes: byte b becomes fold[b].
using FoldMap = std::array<std::uint8_t, 256>;

// The key of a card as "carts" holds it.
struct CardKey {
  std::int64_t topic = 0;
  std::int64_t article = 0;
  bool operator==(const CardKey&) const = default;
};

// What a check of an index found.
struct IndexReport {
  std::int64_t documents = 0;         // what the index holds
  std::int64_t taken_in = 0;          // logged changes the check's Update took in first
  std::vector<std::string> problems;  // each one line, English; empty when the index is sound
  std::vector<std::string> notes;     // worth knowing, not wrong
};

// Reports the progress of a long job: `done` of `total` steps.
using IndexProgress = std::function<void(std::int64_t done, std::int64_t total)>;

class TitleIndex {
 public:
  // The shortest text the index can look up.
  static constexpr std::size_t kShortestText = 3;

  TitleIndex(const TitleIndex&) = delete;
  TitleIndex& operator=(const TitleIndex&) = delete;
  ~TitleIndex();

  // The index of `database` as folded by `fold`. kIndexMissing when one of its objects is
  // missing, kIndexOutOfDate when it was made with another folding; nothing is written.
  // REQUIRES: `database` outlives the index.
  static ResultCode Open(Database& database, const FoldMap& fold, std::unique_ptr<TitleIndex>* out);
  // Makes the index anew (dropping an old one) for titles folded by `fold`, every card logged,
  // in one transaction; Update then fills it. REQUIRES: the database has its tables.
  static ResultCode Create(Database& database, const FoldMap& fold);
  // Whether the database has title index objects at all (of any folding).
  static bool Exists(Database& database);

  // Takes in what the log holds, in transactions of at most `chunk` cards, so that other
  // stations' writes wait only for one of them. `progress` hears after each.
  [[nodiscard]] ResultCode Update(const IndexProgress& progress = {}, int chunk = 20000);
  // How many changes wait in the log.
  [[nodiscard]] ResultCode Pending(std::int64_t* count);
  // The keys of the cards whose folded title may hold `folded` (code page 866, folded with this
  // index's folding, at least kShortestText characters), in key order; see the note on
  // candidates above. Call Update first: what the log holds is not looked at.
  [[nodiscard]] ResultCode Candidates(std::string_view folded, std::vector<CardKey>* out);
  // Compares the index with the table: every card it should hold, with its folded title, and
  // nothing else, and the FTS index with its rows. Call Update first.
  [[nodiscard]] ResultCode Verify(IndexReport* report);

 private:
  TitleIndex(Database& database, const FoldMap& fold) : database_(database), fold_(fold) {}
  ResultCode Prepare();

  Database& database_;
  FoldMap fold_;
  Statement candidates_;
  Statement first_logged_;
  Statement chunk_end_;
  Statement drop_rows_;
  Statement add_rows_;
  Statement forget_;
  Statement pending_;
};

// The definition stored with an index made by `fold`: what Open compares.
std::string TitleIndexDefinition(const FoldMap& fold);

}  // namespace tables
