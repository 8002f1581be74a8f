// The word index of the article texts (tables/word_index.h) over "texts" and its store file.
//
// The engine keeps the words and logs which articles were written; this side reads a logged
// article's stored text, turns it into the lines the article view shows (the program gives
// that step: the link markup is the viewer's), and hands the engine its folded words
// (text_words.h). Every save of an article, by the program, by vantdb or by any other SQLite
// client writing "texts", is logged by the engine's triggers and taken in by the next Update,
// which the search runs before it asks.
//
// A text another station holds (its row is locked) is left for a later update; a text that
// cannot be read has no words. The index reads the store quietly: nothing is shown for a damaged
// text here (vantdb texts check reports it), only engine errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/progress.h"
#include "model/text_store.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/word_index.h"

namespace model {

class ArticleTextIndex {
 public:
  // Turns stored lines into the displayed ones, in place (the viewer's link markup parse).
  using ShowLines = std::function<void(std::vector<std::string>& lines)>;

  ArticleTextIndex(const ArticleTextIndex&) = delete;
  ArticleTextIndex& operator=(const ArticleTextIndex&) = delete;

  // The index of `database` over `texts` (a cursor on "texts" of it) and the store file
  // `store_file` (a native path). kIndexMissing or kIndexOutOfDate (made by other word rules)
  // as tables::WordIndex::Open says; Create then makes it anew. REQUIRES: the database and the
  // cursor outlive the index.
  static tables::ResultCode Open(tables::Database& database, tables::Cursor& texts,
                                 std::string store_file, ShowLines show,
                                 std::unique_ptr<ArticleTextIndex>* out);
  // Makes the index anew, every article logged; the first Update fills it.
  static tables::ResultCode Create(tables::Database& database);

  // Takes in every logged article. `progress` gets the title "Индексация текстов..." and the
  // number of logged articles, when there are any.
  [[nodiscard]] tables::ResultCode Update(Progress& progress = NoProgress());
  [[nodiscard]] tables::ResultCode Pending(std::int64_t* count);
  // The card keys of the articles holding, for each of `words` (folded, code page 866), a word
  // beginning with it (tables::WordIndex::Cards). Update first.
  [[nodiscard]] tables::ResultCode Cards(const std::vector<std::string>& words,
                                         std::vector<tables::CardKey>* out);
  // Compares the index with the texts: every article of "texts" with the words its stored text
  // shows, and nothing else; then the FTS index's own structure. Update first. `progress` steps
  // once per article.
  [[nodiscard]] tables::ResultCode Verify(tables::IndexReport* report,
                                          Progress& progress = NoProgress());

 private:
  ArticleTextIndex(tables::Cursor& texts, std::string store_file, ShowLines show)
      : texts_(texts), store_file_(std::move(store_file)), show_(std::move(show)) {}
  // The words of `article` as the index should hold them. REQUIRES: store_ is open.
  tables::ResultCode WordsOf(ArticleNo article, tables::WordIndex::ArticleWords* out);
  // Opens the store file for reading (none when it is missing: no article has a text).
  void OpenStore();

  tables::Cursor& texts_;
  std::string store_file_;
  ShowLines show_;
  std::unique_ptr<tables::WordIndex> words_;
  std::unique_ptr<TextStore> store_;
};

}  // namespace model
