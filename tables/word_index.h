// The word index of the article texts: the words of each article, kept by the engine in
// bookkeeping tables beside "texts", so that "the cards of the articles holding words that begin
// with these" needs no pass over the texts.
//
// The words come from the program, which reads the texts and knows their markup and its words;
// the engine keeps them and notes which articles were written since:
//   engine_words      FTS5, contentless, ascii tokenizer, detail=none, prefixes of one and two
//                     characters indexed: one document per version of an article's words, rowid
//                     its document number.
//   engine_text_docs  (ArticleNo INTEGER PRIMARY KEY, Document UNIQUE, Words, Digest): the
//                     document in use for an article, how many distinct words it holds and
//                     their digest (WordsDigest).
//   engine_text_log   (ArticleNo): the articles written since the index took them in. Three
//                     triggers on "texts", engine_texts_words_insert, _update and _delete, log
//                     every write of a row, whoever writes.
//   engine_carts_by_article  an index of "carts" on ArticleNo: the cards of an article.
//   engine_indexes    the row 'texts': the program's definition of words, the next document
//                     number, how many documents are superseded.
//
// A document is never changed: an article's new words are a new document and the old one stays
// in engine_words, used by nobody (a contentless table forgets a document only when told its
// words), until the index is made anew; engine_indexes counts them. Update takes in the log in
// transactions of a few articles each: the program's `read` gives each logged article's words,
// inside the transaction, so no write of the article can fall between reading and recording it.
// A new index logs every article and is filled by its first Update.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/result_codes.h"
#include "tables/sqlite_statement.h"
#include "tables/title_index.h"

namespace tables {

class Database;

// The digest of a document's words: "words" are distinct UTF-8 words separated by single
// spaces; the digest does not depend on their order, and compares words as the index's
// tokenizer does (ASCII letters in either case alike).
std::uint64_t WordsDigest(std::string_view words);
// How many words `words` holds, as above.
std::int64_t WordsCount(std::string_view words);

class WordIndex {
 public:
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;
  ~WordIndex();

  // The word index of `database` made by the rules `definition` names. kIndexMissing when one of
  // its objects is missing, kIndexOutOfDate when it was made by other rules. Writes nothing.
  // REQUIRES: `database` outlives the index.
  static ResultCode Open(Database& database, std::string_view definition,
                         std::unique_ptr<WordIndex>* out);
  // Makes the index anew (dropping an old one) with every article logged, in one transaction.
  static ResultCode Create(Database& database, std::string_view definition);

  // What the program gives for an article.
  struct ArticleWords {
    enum class Kind {
      kWords,   // `words`: distinct, UTF-8, separated by single spaces
      kNoText,  // the article has no text (no row, or one that leads to no readable text)
      kLater,   // not readable now (another station holds it): it stays in the log
    };
    Kind kind = Kind::kNoText;
    std::string words;
  };
  // Gives the words of a logged article; a result other than kOk ends the update with it.
  using ReadWords = std::function<ResultCode(std::int32_t article, ArticleWords* out)>;
  // Takes in what the log holds, `chunk` articles a transaction. An article given as kLater
  // stays logged for the next update.
  [[nodiscard]] ResultCode Update(const ReadWords& read, const IndexProgress& progress = {},
                                  int chunk = 1000);
  [[nodiscard]] ResultCode Pending(std::int64_t* count);
  // The keys of the cards (in key order) of the articles that hold, for each of `words` (UTF-8,
  // at least one), a word that begins with it. Call Update first. Withdrawn cards have negative
  // numbers and never belong to an article.
  [[nodiscard]] ResultCode Cards(const std::vector<std::string>& words, std::vector<CardKey>* out);

  // What the index holds of one article, for a check.
  struct Held {
    std::int32_t article = 0;
    std::int64_t words = 0;
    std::uint64_t digest = 0;
  };
  // Every article of engine_text_docs in order of number, with the count and digest recorded
  // for it, and `indexed` those of the words engine_words itself holds for its document.
  // Superseded documents are counted into *superseded. Call Update first.
  [[nodiscard]] ResultCode ReadBack(std::vector<Held>* recorded, std::vector<Held>* indexed,
                                    std::int64_t* superseded);
  // The FTS index's own check of its structure; an English line into *problem when damaged.
  [[nodiscard]] ResultCode CheckStructure(std::string* problem);

 private:
  explicit WordIndex(Database& database) : database_(database) {}
  ResultCode Prepare();
  ResultCode TakeIn(std::int32_t article, const ArticleWords& words);

  Database& database_;
  Statement pending_;
  Statement first_logged_;
  Statement current_;
  Statement next_document_;
  Statement add_document_;
  Statement record_;
  Statement unrecord_;
  Statement forget_;
  Statement cards_;
};

}  // namespace tables
