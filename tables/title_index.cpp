/*
 * Keeps an FTS5 trigram table of folded card titles in step with carts and answers substring
 * look-ups from it. Create makes the tables and triggers and logs the cards already there; Open
 * checks the objects and the stored definition and prepares the statements. Update then drains the
 * log chunk by chunk, replacing the rows of the logged keys. Candidates reads the FTS table alone,
 * so it is only as fresh as the last Update. The folding function belongs to the connection, not
 * to one index, so Update and Verify register their own folding before they use it.
 */
#include "tables/title_index.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/streams/cp866.h"
#include "tables/database.h"
#include "tables/field_conversion.h"
#include "tables/index_objects.h"
#include "tables/layouts.h"

namespace tables {
namespace {

constexpr std::string_view kName = "titles";
// The SQL in this unit writes the same number as 4294967296; both forms must change together, or
// KeyOfDocument would misread the rowids.
constexpr std::int64_t kTopicSpan = std::int64_t{1} << 32;
// The widest a text may be that the fold function is given: Title's width in "carts".
constexpr std::size_t kTitleWidth = 60;
// How many trigrams of a long text a look-up names: enough to leave few false candidates, few
// enough that the look-up reads few lists.
constexpr std::size_t kMostTrigrams = 12;

// The cards an index holds: what a title search can find. Both the log and carts are read
// through these conditions.
#define INDEXED_KEY(t, a) t " BETWEEN -32768 AND 32767 AND " a " BETWEEN 0 AND 2147483647"

// engine_fold_title(Title): the title as a cursor reads it, folded, in UTF-8. Only this engine's
// connection has it, and SQLITE_DIRECTONLY keeps triggers and views of the file from calling it.
void FoldTitle(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto* fold = static_cast<const FoldMap*>(sqlite3_user_data(context));
  // The text is asked for before its byte count: this call may convert the value to UTF-8, and the
  // count is then that of the converted form.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (text == nullptr) {
    sqlite3_result_null(context);
    return;
  }
  std::string cp866;
  Utf8ToCp866Cut(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))),
                 kTitleWidth, &cp866);
  // Without the unsigned cast a byte above 127 would be a negative index where char is signed:
  // 0x80 would ask for element -128.
  for (char& c : cp866) c = static_cast<char>((*fold)[static_cast<unsigned char>(c)]);
  const std::string utf8 = streams::Cp866ToUtf8(cp866);
  // SQLITE_TRANSIENT makes SQLite take its own copy, since utf8 dies when this function returns.
  sqlite3_result_text(context, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Registering the same name and argument count again replaces the earlier function, and SQLite
// then runs the deleter on the earlier map. The function owns a heap copy of the folding, so it
// can outlive the TitleIndex that registered it. SQLite runs the deleter on a failed registration
// too, so callers have nothing to free.
int RegisterFold(sqlite3* db, const FoldMap& fold) {
  return sqlite3_create_function_v2(db, "engine_fold_title", 1,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                    new FoldMap(fold), FoldTitle, nullptr, nullptr,
                                    [](void* map) { delete static_cast<FoldMap*>(map); });
}

// Makes an FTS5 string, in which AND, * and the like are plain text. An inner quote mark is
// doubled, so a"b becomes "a""b".
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  quoted.push_back('"');
  return quoted;
}

// The MATCH expression for a folded text: its trigrams, each a phrase, all required.
std::string TrigramQuery(std::string_view folded) {
  std::vector<std::size_t> starts;
  // A text of n characters has n - 2 trigrams. Candidates has turned away texts of fewer than
  // three, for which this unsigned subtraction would wrap to a huge count.
  const std::size_t count = folded.size() - 2;
  if (count <= kMostTrigrams) {
    for (std::size_t i = 0; i < count; ++i) starts.push_back(i);
  } else {
    // Spread over the text, the first and the last among them.
    for (std::size_t k = 0; k < kMostTrigrams; ++k) {
      // For 60 characters count is 58 and the starts are k * 57 / 11: 0, 5, 10, 15 and on to 57,
      // whose trigram ends the text. As count is at least 13 here, no two starts are equal.
      starts.push_back(k * (count - 1) / (kMostTrigrams - 1));
    }
  }
  std::set<std::string> seen;
  std::string query;
  for (std::size_t start : starts) {
    // The cut is made in code page 866, where a character is one byte; in UTF-8 a Cyrillic letter
    // takes two, and three bytes would split one.
    const std::string trigram = streams::Cp866ToUtf8(folded.substr(start, 3));
    // A repeated trigram narrows nothing: "aaaa" has two starts but asks for "aaa" once.
    if (!seen.insert(trigram).second) continue;
    if (!query.empty()) query += " AND ";
    query += Quoted(trigram);
  }
  return query;
}

CardKey KeyOfDocument(std::int64_t document) {
  // document = topic * 2^32 + article with article in [0, 2^31), so topic is the floor.
  std::int64_t topic = document / kTopicSpan;
  // Division truncates toward zero, so a negative topic needs a step down. Topic -1 with article 5
  // is document -4294967291: the quotient is 0 and the remainder negative, so topic becomes -1 and
  // the article comes out as 5 again.
  if (document - topic * kTopicSpan < 0) --topic;
  return CardKey{topic, document - topic * kTopicSpan};
}

std::string KeyText(const CardKey& key) {
  return "(" + std::to_string(key.topic) + ", " + std::to_string(key.article) + ")";
}

}  // namespace

// The whole folding is part of the text, so a change of one byte in it makes the stored definition
// differ. Rewording the fixed part does the same to the indexes already made. Create splices the
// result between single quotes, so it must contain none.
std::string TitleIndexDefinition(const FoldMap& fold) {
  return "fts5 trigram, detail none, rowid topic*2^32+article; fold " +
         Hex(std::string_view(reinterpret_cast<const char*>(fold.data()), fold.size()));
}

TitleIndex::~TitleIndex() = default;

// Looks for the FTS table alone: an index that has lost its log or a trigger still exists here,
// while Open answers kIndexMissing for it.
bool TitleIndex::Exists(Database& database) {
  if (database.sqlite_connection() == nullptr) return false;
  return ObjectsExist(database.sqlite_connection(), {{"table", "engine_titles"}});
}

ResultCode TitleIndex::Open(Database& database, const FoldMap& fold,
                            std::unique_ptr<TitleIndex>* out) {
  sqlite3* db = database.sqlite_connection();
  if (db == nullptr) return code::kIndexMissing;  // a server keeps none: a search reads the table
  // The triggers matter as much as the tables: with one of them gone, some changes to carts would
  // go unlogged and Candidates could miss cards.
  if (!ObjectsExist(db, {{"table", "engine_titles"},
                         {"table", "engine_title_log"},
                         {"trigger", "engine_carts_titles_insert"},
                         {"trigger", "engine_carts_titles_update"},
                         {"trigger", "engine_carts_titles_delete"}})) {
    return code::kIndexMissing;
  }
  if (ResultCode rc = CompareDefinition(db, kName, TitleIndexDefinition(fold)); rc != code::kOk) {
    return rc;
  }
  std::unique_ptr<TitleIndex> index(new TitleIndex(database, fold));
  // The caller's pointer is set only after this succeeds, so a failed Open leaves it as it was.
  if (ResultCode rc = index->Prepare(); rc != code::kOk) return rc;
  *out = std::move(index);
  return code::kOk;
}

ResultCode TitleIndex::Prepare() {
  sqlite3* db = database_.sqlite_connection();
  // The function has to be there before add_rows_ is prepared, because SQLite resolves function
  // names while preparing.
  int rc = RegisterFold(db, fold_);
  // Row values compare left to right, so (3, 900) comes before (4, 1). That is the order
  // chunk_end_ sorts by, which makes one key enough to bound a chunk.
  const std::string bounded = " WHERE (Topic, ArticleNo) <= (?1, ?2)";
  if (rc == SQLITE_OK) {
    rc = candidates_.Prepare(
        db, "SELECT rowid FROM engine_titles WHERE engine_titles MATCH ?1 ORDER BY rowid");
  }
  if (rc == SQLITE_OK) {
    rc = chunk_end_.Prepare(db,
                            "SELECT Topic, ArticleNo FROM engine_title_log ORDER BY Topic, "
                            "ArticleNo LIMIT 1 OFFSET ?1");
  }
  if (rc == SQLITE_OK) {
    // Keys out of range are skipped because the formula would give them another card's rowid: (0,
    // 4294967297) would fall on that of (1, 1).
    rc = drop_rows_.Prepare(db,
                            "DELETE FROM engine_titles WHERE rowid IN (SELECT Topic * 4294967296 "
                            "+ ArticleNo FROM engine_title_log" +
                                bounded + " AND " INDEXED_KEY("Topic", "ArticleNo") ")");
  }
  if (rc == SQLITE_OK) {
    // A logged card that is no longer in carts finds no partner in the join, so drop_rows_ takes
    // its old row away and nothing replaces it.
    rc = add_rows_.Prepare(
        db,
        "INSERT INTO engine_titles (rowid, Folded) SELECT l.Topic * 4294967296 + l.ArticleNo,"
        " engine_fold_title(c.Title) FROM engine_title_log l JOIN carts c ON c.Topic = l.Topic"
        " AND c.ArticleNo = l.ArticleNo WHERE (l.Topic, l.ArticleNo) <= (?1, ?2) AND " INDEXED_KEY(
            "l.Topic", "l.ArticleNo") " AND c.Title IS NOT NULL");
  }
  // Unlike the two statements before it, this one has no range condition: keys that can't be
  // indexed must leave the log too, or it would never empty.
  if (rc == SQLITE_OK) rc = forget_.Prepare(db, "DELETE FROM engine_title_log" + bounded);
  if (rc == SQLITE_OK) rc = pending_.Prepare(db, "SELECT count(*) FROM engine_title_log");
  return FromSqlite(rc);
}

ResultCode TitleIndex::Create(Database& database, const FoldMap& fold) {
  if (database.sqlite_connection() == nullptr) return code::kIndexNotAvailable;
  // OR IGNORE lets a card that is written several times between two updates keep a single log row.
  const std::string log_new =
      "INSERT OR IGNORE INTO engine_title_log SELECT new.Topic, new.ArticleNo WHERE "
      "typeof(new.Topic) = 'integer' AND typeof(new.ArticleNo) = 'integer';";
  const std::string log_old =
      "INSERT OR IGNORE INTO engine_title_log SELECT old.Topic, old.ArticleNo WHERE "
      "typeof(old.Topic) = 'integer' AND typeof(old.ArticleNo) = 'integer';";
  // The tokenizer is case sensitive because the folding has already decided which letters are
  // equal. The update trigger compares with IS NOT, which also sees a change from or to NULL,
  // where <> would yield NULL and log nothing. It logs both keys, so a moved card loses its old
  // row and gains a new one.
  const std::string sql =
      "DROP TRIGGER IF EXISTS engine_carts_titles_insert;\n"
      "DROP TRIGGER IF EXISTS engine_carts_titles_update;\n"
      "DROP TRIGGER IF EXISTS engine_carts_titles_delete;\n"
      "DROP TABLE IF EXISTS engine_titles;\n"
      "DROP TABLE IF EXISTS engine_title_log;\n" +
      std::string(kIndexesTableSql) +
      ";\n"
      "CREATE VIRTUAL TABLE engine_titles USING fts5(Folded,"
      " tokenize = 'trigram case_sensitive 1', detail = none);\n"
      "CREATE TABLE engine_title_log (Topic INTEGER NOT NULL, ArticleNo INTEGER NOT NULL,"
      " PRIMARY KEY (Topic, ArticleNo)) WITHOUT ROWID;\n"
      "CREATE TRIGGER engine_carts_titles_insert AFTER INSERT ON carts BEGIN " +
      log_new +
      " END;\n"
      "CREATE TRIGGER engine_carts_titles_update AFTER UPDATE ON carts WHEN old.Title IS NOT "
      "new.Title OR old.Topic IS NOT new.Topic OR old.ArticleNo IS NOT new.ArticleNo BEGIN " +
      log_old + " " + log_new +
      " END;\n"
      "CREATE TRIGGER engine_carts_titles_delete AFTER DELETE ON carts BEGIN " +
      log_old +
      " END;\n"
      "INSERT OR REPLACE INTO engine_indexes VALUES ('titles', '" +
      TitleIndexDefinition(fold) +
      "', 1, 0);\n"
      "INSERT INTO engine_title_log SELECT Topic, ArticleNo FROM carts WHERE typeof(Topic) = "
      "'integer' AND typeof(ArticleNo) = 'integer';\n";
  // Within one transaction no other client can write a card between the making of the triggers and
  // the filling of the log.
  return database.RunInTransaction([&] { return Run(database.sqlite_connection(), sql); });
}

ResultCode TitleIndex::Pending(std::int64_t* count) {
  const int rc = pending_.Step();
  if (rc == SQLITE_ROW) *count = pending_.ColumnInt64(0);
  // Until the reset the statement would stay open and hold its read of the database.
  pending_.Reset();
  return rc == SQLITE_ROW ? code::kOk : FromSqlite(rc);
}

ResultCode TitleIndex::Update(const IndexProgress& progress, int chunk) {
  std::int64_t total = 0;
  // With nothing logged, the progress function is not called at all.
  if (ResultCode rc = Pending(&total); rc != code::kOk || total == 0) return rc;
  // The function may have been replaced by another index's folding on this connection.
  if (int rc = RegisterFold(database_.sqlite_connection(), fold_); rc != SQLITE_OK)
    return FromSqlite(rc);
  std::int64_t done = 0;
  for (;;) {
    // The offset picks the last key of the chunk: a chunk of 20000 skips 19999 keys. No row means
    // that fewer than a full chunk remain.
    chunk_end_.BindInt64(1, std::max(1, chunk) - 1);
    int rc = chunk_end_.Step();
    // These bounds stay when there is no end key, so the last round takes all that is left, keys
    // logged since the count included.
    std::int64_t topic = std::numeric_limits<std::int64_t>::max();
    std::int64_t article = std::numeric_limits<std::int64_t>::max();
    const bool last = rc != SQLITE_ROW;
    if (!last) {
      topic = chunk_end_.ColumnInt64(0);
      article = chunk_end_.ColumnInt64(1);
    }
    chunk_end_.Reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return FromSqlite(rc);
    const ResultCode result = database_.RunInTransaction([&] {
      // The order matters: the first two statements read the log that the third one clears.
      // Sharing a transaction, a key leaves the log only together with the replacement of its row.
      for (Statement* st : {&drop_rows_, &add_rows_, &forget_}) {
        st->BindInt64(1, topic);
        st->BindInt64(2, article);
        const int step = st->Step();
        st->Reset();
        if (step != SQLITE_DONE) return FromSqlite(step);
      }
      return code::kOk;
    });
    if (result != code::kOk) return result;
    // A log of 45000 reports 20000, 40000 and 45000. One of exactly 40000 needs a third round,
    // which finds no end key and reports 40000 again. The minimum keeps done within total when the
    // log grows meanwhile.
    done = last ? total : std::min(total, done + chunk);
    if (progress) progress(done, total);
    if (last) return code::kOk;
  }
}

ResultCode TitleIndex::Candidates(std::string_view folded, std::vector<CardKey>* out) {
  out->clear();
  if (folded.size() < kShortestText) return code::kMisuse;
  candidates_.BindText(1, TrigramQuery(folded));
  int rc;
  while ((rc = candidates_.Step()) == SQLITE_ROW) {
    // On an error the keys read so far stay in out, so the result code has to be checked before
    // the list is used.
    out->push_back(KeyOfDocument(candidates_.ColumnInt64(0)));
  }
  candidates_.Reset();
  return rc == SQLITE_DONE ? code::kOk : FromSqlite(rc);
}

// Merges two streams sorted by the same number, the cards of carts and the rows of the index, and
// sorts each difference into missing, extra or stale. Differences go into the report; the result
// code tells only whether the check could run.
ResultCode TitleIndex::Verify(IndexReport* report) {
  sqlite3* db = database_.sqlite_connection();
  if (int rc = RegisterFold(db, fold_); rc != SQLITE_OK) return FromSqlite(rc);
  Statement expected;
  Statement held;
  int rc = expected.Prepare(
      db,
      "SELECT Topic * 4294967296 + ArticleNo, engine_fold_title(Title) FROM carts WHERE "
      "typeof(Topic) = 'integer' AND typeof(ArticleNo) = 'integer' AND " INDEXED_KEY(
          "Topic", "ArticleNo") " AND Title IS NOT NULL ORDER BY Topic, ArticleNo");
  if (rc == SQLITE_OK) {
    rc = held.Prepare(db, "SELECT rowid, Folded FROM engine_titles ORDER BY rowid");
  }
  if (rc != SQLITE_OK) return FromSqlite(rc);

  constexpr int kExamples = 10;
  std::int64_t missing = 0, extra = 0, stale = 0;
  // Counts each case but keeps the text of the first ten; with 25 missing cards, summary adds one
  // line giving the 25.
  auto note = [&](std::int64_t* count, const std::string& text) {
    if (++*count <= kExamples) report->problems.push_back(text);
  };
  int e = expected.Step();
  int h = held.Step();
  while (e == SQLITE_ROW || h == SQLITE_ROW) {
    const bool has_e = e == SQLITE_ROW;
    const bool has_h = h == SQLITE_ROW;
    const std::int64_t de = has_e ? expected.ColumnInt64(0) : 0;
    const std::int64_t dh = has_h ? held.ColumnInt64(0) : 0;
    // The smaller number has no partner on the other side. With 5 and 7 expected and 5 and 6 held,
    // 5 matches, 6 is extra and 7 is missing.
    if (has_e && (!has_h || de < dh)) {
      note(&missing, "card " + KeyText(KeyOfDocument(de)) + " is missing from the title index");
      e = expected.Step();
    } else if (has_h && (!has_e || dh < de)) {
      ++report->documents;
      note(&extra,
           "the title index holds card " + KeyText(KeyOfDocument(dh)) + ", which carts lacks");
      h = held.Step();
    } else {
      ++report->documents;
      if (expected.ColumnText(1) != held.ColumnText(1)) {
        note(&stale, "the title index holds an old title of card " + KeyText(KeyOfDocument(de)));
      }
      e = expected.Step();
      h = held.Step();
    }
  }
  // A failed step ends its side of the merge just as the end of the rows does; only here are the
  // two told apart.
  if (e != SQLITE_DONE) return FromSqlite(e);
  if (h != SQLITE_DONE) return FromSqlite(h);
  auto summary = [&](std::int64_t count, const char* what) {
    if (count > kExamples) {
      report->problems.push_back(std::to_string(count) + " cards in all " + what);
    }
  };
  summary(missing, "missing from the title index");
  summary(extra, "in the title index that carts lacks");
  summary(stale, "with an old title in the title index");

  std::string problem;
  // FTS5 takes this command as an insert into the column named like the table. A failure becomes a
  // line of the report, and Verify still returns kOk.
  const ResultCode integrity = database_.RunInTransaction([&] {
    return Run(db, "INSERT INTO engine_titles (engine_titles) VALUES ('integrity-check')",
               &problem);
  });
  if (integrity != code::kOk) {
    report->problems.push_back("the FTS index of engine_titles is damaged: " + problem);
  }
  std::int64_t pending = 0;
  if (Pending(&pending) == code::kOk && pending > 0) {
    report->notes.push_back(std::to_string(pending) +
                            " card changes logged meanwhile, not yet in the title index");
  }
  return code::kOk;
}

}  // namespace tables
