/*
 * Makes, updates and compares the two search indexes of a database directory. The commands that
 * take a directory open an IndexDatabase, ask KeepsNoIndexes whether there is anything to do, and
 * only then touch an index. Both checks run in the same order: count the logged changes, take them
 * in, compare, and hand the report to Tell. The two update functions work on a database their
 * caller has already opened and pass over one without an index. A failing step writes its own
 * message to `err`, so the callers only pass on a bool or an exit code.
 */
#include "tools/vantdb/index_commands.h"

#include <memory>

#include "common/engine_settings.h"
#include "model/article_text_index.h"
#include "model/card_search.h"
#include "model/search_folding.h"
#include "platform/os/command_line.h"
#include "tables/engine.h"
#include "tables/title_index.h"
#include "tools/vantdb/texts_commands.h"
#include "viewer/link_markup.h"

namespace vantdb {
namespace {

namespace code = tables::code;
using tables::ResultCode;

// Joined straight onto the end of a message, hence the leading space.
constexpr char kRebuildHint[] = " (vantdb index rebuild makes it)";

// The engine, the database, the "carts" and "texts" cursors of one directory and its store file.
struct IndexDatabase {
  // Members are destroyed in reverse order, so the cursors go before the database and the database
  // before its engine. Keep this order when adding members.
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::unique_ptr<tables::Cursor> carts;
  std::unique_ptr<tables::Cursor> texts;
  std::string store_file;

  // Each step runs only while `rc` is still kOk, so the code and detail of the first failure reach
  // the message below. StoreFileOf is handed `err` itself, so its failure adds nothing here.
  bool Open(const std::string& dir, std::ostream& err) {
    if (!StoreFileOf(dir, &store_file, err)) return false;
    std::string detail;
    ResultCode rc = tables::Engine::Open(common::EngineSettings{}, &engine, &detail);
    if (rc == code::kOk) rc = tables::Database::Open(*engine, dir, &database, &detail);
    if (rc == code::kOk) rc = database->OpenCursor("carts", &carts, &detail);
    if (rc == code::kOk) rc = database->OpenCursor("texts", &texts, &detail);
    if (rc == code::kOk) return true;
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return false;
  }

  // Needs an Open that returned true, as it dereferences both the database and the texts cursor.
  ResultCode OpenTexts(std::unique_ptr<model::ArticleTextIndex>* out) {
    return model::ArticleTextIndex::Open(*database, *texts, store_file, viewer::ShowStoredLines,
                                         out);
  }
};

// True means failure, so calls can be chained with ||: the chain stops at the first step that
// fails, with just that step's message printed.
bool Failed(ResultCode rc, std::string_view what, std::ostream& err) {
  if (rc == code::kOk) return false;
  err << "vantdb: " << what << ": " << tables::ErrorReportText(rc) << "\n";
  return true;
}

// Counts the steps a Progress is told of.
struct Counted : model::Progress {
  // MakeSearchIndexes prints this count as the number of articles, so it relies on one step for
  // each article.
  void Step() override { ++steps; }
  std::int64_t steps = 0;
};

// Prints what a check found; true when it found nothing wrong.
bool Tell(const tables::IndexReport& report, const std::string& what, const char* unit,
          std::ostream& out, std::ostream& err) {
  // Notes never change the result. All problems are printed before the return, so one run shows
  // the whole list.
  for (const std::string& note : report.notes) out << "note: " << what << ": " << note << "\n";
  for (const std::string& problem : report.problems) err << "vantdb: " << problem << "\n";
  if (!report.problems.empty()) return false;
  // With 120 documents and 3 logged changes this gives "title index: 120 cards, ok (took in 3
  // logged changes first)".
  out << what << ": " << report.documents << " " << unit << ", ok";
  if (report.taken_in > 0) out << " (took in " << report.taken_in << " logged changes first)";
  out << "\n";
  return true;
}

bool CheckTitles(IndexDatabase& db, std::ostream& out, std::ostream& err) {
  std::unique_ptr<tables::TitleIndex> index;
  const ResultCode rc = tables::TitleIndex::Open(*db.database, model::SearchFoldTable(), &index);
  if (rc == code::kIndexMissing) {
    err << "vantdb: the database has no title index; F3 reads every card" << kRebuildHint << "\n";
    return false;
  }
  // Taking in the log cannot help here: the stored titles were folded by other rules than those
  // SearchFoldTable gives now, so only a rebuild will do.
  if (rc == code::kIndexOutOfDate) {
    err << "vantdb: the title index was made with another folding of titles, so F3 reads every "
           "card; make it anew with vantdb index rebuild\n";
    return false;
  }
  if (Failed(rc, "the title index", err)) return false;
  tables::IndexReport report;
  // The order matters. Pending counts the logged changes before Update takes them in, and Verify
  // comes last so that changes merely waiting in the log are not reported as differences.
  if (Failed(index->Pending(&report.taken_in), "the title index", err) ||
      Failed(index->Update(), "the title index", err) ||
      Failed(index->Verify(&report), "the title index", err)) {
    return false;
  }
  return Tell(report, "title index", "cards", out, err);
}

bool CheckTexts(IndexDatabase& db, std::ostream& out, std::ostream& err) {
  std::unique_ptr<model::ArticleTextIndex> index;
  const ResultCode rc = db.OpenTexts(&index);
  // Both codes share one message; an out-of-date index only adds the words about this program's
  // rules. Either way the check fails, although vantaro can make the index itself.
  if (rc == code::kIndexMissing || rc == code::kIndexOutOfDate) {
    err << "vantdb: the database has no word index of its texts"
        << (rc == code::kIndexOutOfDate ? " made by this program's rules" : "")
        << "; vantaro makes one at its first search in the texts" << kRebuildHint << "\n";
    return false;
  }
  if (Failed(rc, "the text index", err)) return false;
  tables::IndexReport report;
  if (Failed(index->Pending(&report.taken_in), "the text index", err) ||
      Failed(index->Update(), "the text index", err) ||
      Failed(index->Verify(&report), "the text index", err)) {
    return false;
  }
  return Tell(report, "text index of " + db.store_file, "articles", out, err);
}

// A database on a server keeps no search indexes: there is nothing to make or check.
bool KeepsNoIndexes(const IndexDatabase& db, std::ostream& out) {
  // True tells the caller to stop, and both callers count that as success: Check returns 0 and
  // MakeSearchIndexes true.
  if (db.database->keeps_search_indexes()) return false;
  out << "note: " << db.database->where()
      << " keeps no search indexes: F3 reads every card, the search in the texts every text\n";
  return true;
}

int Check(const std::string& dir, std::ostream& out, std::ostream& err) {
  IndexDatabase db;
  if (!db.Open(dir, err)) return 1;
  if (KeepsNoIndexes(db, out)) return 0;
  // Both checks run before their results are combined, so a bad title index does not hide the
  // state of the text index.
  const bool titles = CheckTitles(db, out, err);
  const bool texts = CheckTexts(db, out, err);
  return titles && texts ? 0 : 1;
}

}  // namespace

bool MakeSearchIndexes(const std::string& dir, Indexes which, std::ostream& out,
                       std::ostream& err) {
  // The titles are finished before the texts are begun. When the word index fails, the result is
  // false, but nothing here takes the new title index away again.
  IndexDatabase db;
  if (!db.Open(dir, err)) return false;
  if (KeepsNoIndexes(db, out)) return true;
  std::unique_ptr<tables::TitleIndex> titles;
  std::int64_t cards = 0;
  // Create, Open and Update must follow in this order, as Update is what fills the new index. The
  // callback keeps the total it was last told; if it is never called, the line below says 0 cards.
  if (Failed(tables::TitleIndex::Create(*db.database, model::SearchFoldTable()), "the title index",
             err) ||
      Failed(tables::TitleIndex::Open(*db.database, model::SearchFoldTable(), &titles),
             "the title index", err) ||
      Failed(titles->Update([&cards](std::int64_t, std::int64_t total) { cards = total; }),
             "the title index", err)) {
    return false;
  }
  out << "title index: " << cards << (cards == 1 ? " card" : " cards") << "\n";
  if (which == Indexes::kTitlesOnly) return true;
  std::unique_ptr<model::ArticleTextIndex> texts;
  Counted articles;
  if (Failed(model::ArticleTextIndex::Create(*db.database), "the text index", err) ||
      Failed(db.OpenTexts(&texts), "the text index", err) ||
      Failed(texts->Update(articles), "the text index", err)) {
    return false;
  }
  out << "text index: " << articles.steps << (articles.steps == 1 ? " article" : " articles")
      << " of " << db.store_file << "\n";
  return true;
}

bool UpdateTitleIndex(tables::Database& database, std::ostream& err) {
  std::unique_ptr<tables::TitleIndex> index = model::OpenTitleIndex(database);
  // A null index means there is nothing to keep in step, which counts as success.
  return index == nullptr || !Failed(index->Update(), "the title index", err);
}

bool UpdateTextIndex(tables::Database& database, tables::Cursor& texts,
                     const std::string& store_file, std::ostream& err) {
  std::unique_ptr<model::ArticleTextIndex> index;
  if (model::ArticleTextIndex::Open(database, texts, store_file, viewer::ShowStoredLines, &index) !=
      code::kOk) {
    return true;  // none, or one vantaro makes anew: nothing to keep in step
  }
  return !Failed(index->Update(), "the text index", err);
}

int RunIndexCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // args[0] is "index", so three arguments are the most allowed: {"index", "check"} checks the
  // current directory, {"index", "check", "old"} checks "old".
  const std::string action = args.size() > 1 ? args[1] : std::string();
  if ((action != "rebuild" && action != "check") || args.size() > 3) {
    return os::UsageError(err, "vantdb", "index takes \"rebuild [DIR]\" or \"check [DIR]\"");
  }
  const std::string dir = args.size() > 2 ? args[2] : std::string(".");
  if (action == "check") return Check(dir, out, err);
  return MakeSearchIndexes(dir, Indexes::kBoth, out, err) ? 0 : 1;
}

}  // namespace vantdb
