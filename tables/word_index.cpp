/*
 * Finds cards by the words of their article's text, using a contentless FTS5 table that keeps only
 * the word index. A changed text is therefore added as a new document and the old one stays
 * behind, counted as superseded. engine_text_docs names the current document of an article, and
 * Cards joins through it, so superseded documents drop out. Update walks the log in article order,
 * gets the words from the caller's function and hands them to TakeIn, which writes the document
 * and its record and then clears the log row. ReadBack recomputes counts and digests from the FTS
 * table for comparison with the records.
 */
#include "tables/word_index.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "tables/database.h"
#include "tables/index_objects.h"

namespace tables {
namespace {

constexpr std::string_view kName = "texts";

// ReadBack hashes the terms the FTS table returns, so a word must hash the same before and after
// the tokenizer: "Cat" and "cat" agree, and bytes above 127 stay as they are. The product wraps
// modulo 2^64, which unsigned arithmetic allows.
std::uint64_t WordHash(std::string_view word) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : word) {
    // The ascii tokenizer keeps ASCII letters in small letters.
    const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // The cast keeps a byte above 127 from being sign-extended and flipping the upper 56 bits of
    // the hash.
    h ^= static_cast<unsigned char>(folded);
    h *= 1099511628211ull;
  }
  return h;
}

// Calls `word` for each word of `words` (separated by single spaces).
template <typename F>
void ForEachWord(std::string_view words, F&& word) {
  for (std::size_t at = 0; at < words.size();) {
    // After the last space find returns npos, and the minimum turns that into the end of the text.
    const std::size_t end = std::min(words.find(' ', at), words.size());
    // Skips the empty piece between two spaces: "ab  c" yields "ab", then nothing at position 3,
    // then "c".
    if (end > at) word(words.substr(at, end - at));
    at = end + 1;
  }
}

// Requires a word beginning with each of the given ones: foo and ba become "foo"* AND "ba"*. The
// star stands outside the quotes, since inside them it would be text and not the prefix mark.
std::string PrefixQuery(const std::vector<std::string>& words) {
  std::string query;
  for (const std::string& word : words) {
    if (!query.empty()) query += " AND ";
    query += '"';
    for (char c : word) {
      query.push_back(c);
      if (c == '"') query.push_back('"');
    }
    query += "\"*";
  }
  return query;
}

}  // namespace

std::int64_t WordsCount(std::string_view words) {
  std::int64_t count = 0;
  ForEachWord(words, [&count](std::string_view) { ++count; });
  return count;
}

// A sum does not depend on order, so the words of a text and the terms of the FTS table, which
// come in another order, can give the same digest. It also means that reordering the words of a
// text changes nothing here.
std::uint64_t WordsDigest(std::string_view words) {
  std::uint64_t digest = 0;
  ForEachWord(words, [&digest](std::string_view word) { digest += WordHash(word); });
  return digest;
}

WordIndex::~WordIndex() = default;

ResultCode WordIndex::Open(Database& database, std::string_view definition,
                           std::unique_ptr<WordIndex>* out) {
  sqlite3* db = database.sqlite_connection();
  if (db == nullptr) return code::kIndexMissing;  // a server keeps none
  // The index on carts is required along with the rest because cards_ looks cards up by ArticleNo
  // alone.
  if (!ObjectsExist(db, {{"table", "engine_words"},
                         {"table", "engine_text_docs"},
                         {"table", "engine_text_log"},
                         {"trigger", "engine_texts_words_insert"},
                         {"trigger", "engine_texts_words_update"},
                         {"trigger", "engine_texts_words_delete"},
                         {"index", "engine_carts_by_article"}})) {
    return code::kIndexMissing;
  }
  if (ResultCode rc = CompareDefinition(db, kName, definition); rc != code::kOk) return rc;
  std::unique_ptr<WordIndex> index(new WordIndex(database));
  if (ResultCode rc = index->Prepare(); rc != code::kOk) return rc;
  *out = std::move(index);
  return code::kOk;
}

// Drops and remakes the bookkeeping tables and triggers, then logs the articles already in texts.
// The index on carts is not dropped, only made when absent, since it depends on no definition.
// With content = '' the FTS table stores no texts, and detail = none leaves out positions; the
// prefix option adds indexes for prefixes of one and two characters, which would otherwise have to
// scan many terms.
ResultCode WordIndex::Create(Database& database, std::string_view definition) {
  if (database.sqlite_connection() == nullptr) return code::kIndexNotAvailable;
  // Every write of a row is logged, a change of Size alone too: a text rewritten in place may
  // keep its size.
  const std::string objects =
      "DROP TRIGGER IF EXISTS engine_texts_words_insert;\n"
      "DROP TRIGGER IF EXISTS engine_texts_words_update;\n"
      "DROP TRIGGER IF EXISTS engine_texts_words_delete;\n"
      "DROP TABLE IF EXISTS engine_words;\n"
      "DROP TABLE IF EXISTS engine_text_docs;\n"
      "DROP TABLE IF EXISTS engine_text_log;\n" +
      std::string(kIndexesTableSql) +
      ";\n"
      "CREATE VIRTUAL TABLE engine_words USING fts5(Words, content = '', tokenize = 'ascii',"
      " detail = none, columnsize = 0, prefix = '1 2');\n"
      // Merging segments less often makes a large index a fifth faster to fill.
      "INSERT INTO engine_words (engine_words, rank) VALUES ('automerge', 8);\n"
      "CREATE TABLE engine_text_docs (ArticleNo INTEGER PRIMARY KEY, Document INTEGER NOT NULL"
      " UNIQUE, Words INTEGER NOT NULL, Digest INTEGER NOT NULL);\n"
      "CREATE TABLE engine_text_log (ArticleNo INTEGER PRIMARY KEY);\n"
      "CREATE TRIGGER engine_texts_words_insert AFTER INSERT ON texts BEGIN"
      " INSERT OR IGNORE INTO engine_text_log VALUES (new.ArticleNo); END;\n"
      "CREATE TRIGGER engine_texts_words_update AFTER UPDATE ON texts BEGIN"
      " INSERT OR IGNORE INTO engine_text_log VALUES (old.ArticleNo);"
      " INSERT OR IGNORE INTO engine_text_log VALUES (new.ArticleNo); END;\n"
      "CREATE TRIGGER engine_texts_words_delete AFTER DELETE ON texts BEGIN"
      " INSERT OR IGNORE INTO engine_text_log VALUES (old.ArticleNo); END;\n"
      "CREATE INDEX IF NOT EXISTS engine_carts_by_article ON carts (ArticleNo);\n"
      "INSERT INTO engine_text_log SELECT ArticleNo FROM texts;\n";
  sqlite3* db = database.sqlite_connection();
  // The objects and the definition row belong to one transaction, so no reader finds new tables
  // beside an old definition.
  return database.RunInTransaction([&] {
    ResultCode rc = Run(db, objects);
    if (rc != code::kOk) return rc;
    // The definition is the program's; it is bound, never spliced into the SQL.
    Statement row;
    // Document numbers start at 1, and nothing is superseded yet.
    int step = row.Prepare(db, "INSERT OR REPLACE INTO engine_indexes VALUES ('texts', ?1, 1, 0)");
    if (step == SQLITE_OK) {
      row.BindText(1, definition);
      step = row.Step();
    }
    return step == SQLITE_DONE ? code::kOk : FromSqlite(step);
  });
}

ResultCode WordIndex::Prepare() {
  sqlite3* db = database_.sqlite_connection();
  int rc = pending_.Prepare(db, "SELECT count(*) FROM engine_text_log");
  if (rc == SQLITE_OK) {
    // Pages through the log by key rather than by offset, so rows deleted by TakeIn between two
    // chunks do not shift the next one.
    rc = first_logged_.Prepare(db,
                               "SELECT ArticleNo FROM engine_text_log WHERE ArticleNo > ?1"
                               " ORDER BY ArticleNo LIMIT ?2");
  }
  if (rc == SQLITE_OK) {
    rc = current_.Prepare(db, "SELECT Words, Digest FROM engine_text_docs WHERE ArticleNo = ?1");
  }
  if (rc == SQLITE_OK) {
    // RETURNING sees the row after the change, so subtracting ?1 gives the number just reserved: 7
    // becomes 8 and 7 is returned. With ?1 = 0 only Superseded moves.
    rc = next_document_.Prepare(db,
                                "UPDATE engine_indexes SET NextDocument = NextDocument + ?1,"
                                " Superseded = Superseded + ?2 WHERE Name = 'texts'"
                                " RETURNING NextDocument - ?1");
  }
  if (rc == SQLITE_OK) {
    rc = add_document_.Prepare(db, "INSERT INTO engine_words (rowid, Words) VALUES (?1, ?2)");
  }
  if (rc == SQLITE_OK) {
    rc = record_.Prepare(db, "INSERT OR REPLACE INTO engine_text_docs VALUES (?1, ?2, ?3, ?4)");
  }
  if (rc == SQLITE_OK) {
    rc = unrecord_.Prepare(db, "DELETE FROM engine_text_docs WHERE ArticleNo = ?1");
  }
  if (rc == SQLITE_OK) {
    rc = forget_.Prepare(db, "DELETE FROM engine_text_log WHERE ArticleNo = ?1");
  }
  if (rc == SQLITE_OK) {
    // A superseded document has no row in engine_text_docs, so the join drops it. An article that
    // stands under several topics gives one row for each of its cards.
    rc = cards_.Prepare(
        db,
        "SELECT c.Topic, c.ArticleNo FROM carts c WHERE c.ArticleNo IN (SELECT d.ArticleNo"
        " FROM engine_words w JOIN engine_text_docs d ON d.Document = w.rowid"
        " WHERE engine_words MATCH ?1) ORDER BY c.Topic, c.ArticleNo");
  }
  return FromSqlite(rc);
}

ResultCode WordIndex::Pending(std::int64_t* count) {
  const int rc = pending_.Step();
  if (rc == SQLITE_ROW) *count = pending_.ColumnInt64(0);
  pending_.Reset();
  return rc == SQLITE_ROW ? code::kOk : FromSqlite(rc);
}

// Brings one article's document and record up to date and clears its log row. It has to run inside
// the caller's transaction, as in Update: the document number, the FTS row, the record and the log
// row must change together or not at all.
ResultCode WordIndex::TakeIn(std::int32_t article, const ArticleWords& words) {
  // A row counts as success because next_document_ returns one; SQLite has made the whole change
  // by the time it gives the first row.
  auto finish = [](Statement& st) {
    const int rc = st.Step();
    st.Reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? code::kOk : FromSqlite(rc);
  };
  current_.BindInt64(1, article);
  int rc = current_.Step();
  const bool had = rc == SQLITE_ROW;
  const std::int64_t old_count = had ? current_.ColumnInt64(0) : 0;
  // SQLite integers are signed, so the digest is stored as the same 64 bits read as signed;
  // casting back restores it exactly.
  const std::uint64_t old_digest = had ? static_cast<std::uint64_t>(current_.ColumnInt64(1)) : 0;
  current_.Reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return FromSqlite(rc);

  ResultCode result = code::kOk;
  if (words.kind == ArticleWords::Kind::kWords) {
    const std::int64_t count = WordsCount(words.words);
    const std::uint64_t digest = WordsDigest(words.words);
    // A text saved again with the same words (a link made or removed) keeps its document.
    if (!had || count != old_count || digest != old_digest) {
      next_document_.BindInt64(1, 1);
      // Only an article that already had a document leaves one behind.
      next_document_.BindInt64(2, had ? 1 : 0);
      rc = next_document_.Step();
      const std::int64_t document = rc == SQLITE_ROW ? next_document_.ColumnInt64(0) : 0;
      // RETURNING gives its row before the statement ends: step it to the end.
      while (rc == SQLITE_ROW) rc = next_document_.Step();
      next_document_.Reset();
      if (rc != SQLITE_DONE) return FromSqlite(rc);
      add_document_.BindInt64(1, document);
      add_document_.BindText(2, words.words);
      result = finish(add_document_);
      if (result == code::kOk) {
        // Replacing the record by ArticleNo is what retires the old document: from here on nothing
        // links to it.
        record_.BindInt64(1, article);
        record_.BindInt64(2, document);
        record_.BindInt64(3, count);
        record_.BindInt64(4, static_cast<std::int64_t>(digest));
        result = finish(record_);
      }
    }
  } else if (had) {
    // The article has no words any more, Update having skipped those left for later. No new number
    // is taken, its document is counted as superseded, and deleting the record hides it from
    // Cards.
    next_document_.BindInt64(1, 0);
    next_document_.BindInt64(2, 1);
    result = finish(next_document_);
    if (result == code::kOk) {
      unrecord_.BindInt64(1, article);
      result = finish(unrecord_);
    }
  }
  if (result != code::kOk) return result;
  // Comes last, after success alone. It also runs when nothing had to change, or the article would
  // be read again at each Update.
  forget_.BindInt64(1, article);
  return finish(forget_);
}

ResultCode WordIndex::Update(const ReadWords& read, const IndexProgress& progress, int chunk) {
  std::int64_t total = 0;
  if (ResultCode rc = Pending(&total); rc != code::kOk || total == 0) return rc;
  // LIMIT 0 would return nothing, and SQLite treats a negative LIMIT as no limit, so the chunk is
  // at least one.
  chunk = std::max(1, chunk);
  std::int64_t done = 0;
  // Articles left for later stay in the log: each chunk starts after the last one looked at.
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    std::size_t looked_at = 0;
    const ResultCode result = database_.RunInTransaction([&] {
      // The chunk is read to its end before work starts, because TakeIn deletes from the very
      // table this statement reads.
      std::vector<std::int32_t> articles;
      first_logged_.BindInt64(1, after);
      first_logged_.BindInt64(2, chunk);
      int rc;
      while ((rc = first_logged_.Step()) == SQLITE_ROW) {
        articles.push_back(static_cast<std::int32_t>(first_logged_.ColumnInt64(0)));
      }
      first_logged_.Reset();
      if (rc != SQLITE_DONE) return FromSqlite(rc);
      for (std::int32_t article : articles) {
        ArticleWords words;
        // An error here gives up the whole chunk, while the chunks before it stay taken in.
        if (ResultCode got = read(article, &words); got != code::kOk) return got;
        if (words.kind == ArticleWords::Kind::kLater) continue;
        if (ResultCode took = TakeIn(article, words); took != code::kOk) return took;
      }
      looked_at = articles.size();
      // Moves on only after the whole chunk succeeded, past the articles left for later too, so
      // the loop can't meet them again in this run.
      if (!articles.empty()) after = articles.back();
      return code::kOk;
    });
    if (result != code::kOk) return result;
    done = std::min(total, done + static_cast<std::int64_t>(looked_at));
    // A short chunk means the end of the log. With 250 logged and a chunk of 100 the rounds look
    // at 100, 100 and 50; with 200 a third, empty round ends the loop. Articles left for later
    // count as looked at, so total is reported even if some remain logged.
    const bool last = looked_at < static_cast<std::size_t>(chunk);
    if (progress) progress(last ? total : done, total);
    if (last) return code::kOk;
  }
}

ResultCode WordIndex::Cards(const std::vector<std::string>& words, std::vector<CardKey>* out) {
  out->clear();
  // No words would make an empty MATCH expression, so this is refused before the query is built.
  if (words.empty()) return code::kMisuse;
  cards_.BindText(1, PrefixQuery(words));
  int rc;
  while ((rc = cards_.Step()) == SQLITE_ROW) {
    out->push_back(CardKey{cards_.ColumnInt64(0), cards_.ColumnInt64(1)});
  }
  cards_.Reset();
  return rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
}

// Appends one entry per recorded article to both vectors: what the record says, and what the FTS
// table holds for its document. Entries at the same position belong to the same article, so the
// vectors must be equally long on entry.
ResultCode WordIndex::ReadBack(std::vector<Held>* recorded, std::vector<Held>* indexed,
                               std::int64_t* superseded) {
  sqlite3* db = database_.sqlite_connection();
  Statement docs;
  int rc = docs.Prepare(
      db, "SELECT ArticleNo, Document, Words, Digest FROM engine_text_docs ORDER BY ArticleNo");
  if (rc != SQLITE_OK) return FromSqlite(rc);
  std::unordered_map<std::int64_t, std::size_t> article_of_document;
  while ((rc = docs.Step()) == SQLITE_ROW) {
    const auto article = static_cast<std::int32_t>(docs.ColumnInt64(0));
    // The size before the push is the position the new entry will get.
    article_of_document[docs.ColumnInt64(1)] = recorded->size();
    recorded->push_back(
        Held{article, docs.ColumnInt64(2), static_cast<std::uint64_t>(docs.ColumnInt64(3))});
    indexed->push_back(Held{article, 0, 0});
  }
  if (rc != SQLITE_DONE) return FromSqlite(rc);

  // Every (word, document) pair the FTS index holds, through a vocabulary table of this
  // connection alone.
  if (ResultCode made = Run(db,
                            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.engine_words_instances"
                            " USING fts5vocab(main, engine_words, instance)");
      made != code::kOk) {
    return made;
  }
  Statement instances;
  rc = instances.Prepare(db, "SELECT term, doc FROM temp.engine_words_instances");
  std::unordered_map<std::int64_t, bool> stray;
  if (rc == SQLITE_OK) {
    while ((rc = instances.Step()) == SQLITE_ROW) {
      const std::int64_t document = instances.ColumnInt64(1);
      const auto found = article_of_document.find(document);
      if (found == article_of_document.end()) {
        // Collects documents without a record; as map keys they count once, however many words
        // each still has in the index.
        stray[document] = true;
        continue;
      }
      Held& held = (*indexed)[found->second];
      // One row is one word of one document. These sums equal WordsCount and WordsDigest for words
      // that were given once each, since an index with detail = none keeps no repeats.
      ++held.words;
      held.digest += WordHash(instances.ColumnText(0));
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  // The statement has to be closed before the vocabulary table is dropped, as SQLite refuses to
  // drop a table that is being read.
  instances.Finalize();
  (void)Run(db, "DROP TABLE IF EXISTS temp.engine_words_instances");
  // Tested only after the drop, so the temporary table goes away when reading failed as well.
  if (rc != SQLITE_OK) return FromSqlite(rc);
  *superseded = static_cast<std::int64_t>(stray.size());
  return code::kOk;
}

// Has FTS5 check its own structures. A contentless table has no stored text to be compared with,
// so whether the right words are in it is a question for ReadBack.
ResultCode WordIndex::CheckStructure(std::string* problem) {
  return database_.RunInTransaction([&] {
    return Run(database_.sqlite_connection(),
               "INSERT INTO engine_words (engine_words) VALUES ('integrity-check')", problem);
  });
}

}  // namespace tables
