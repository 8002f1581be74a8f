// The tables the builder works on, what it looks up in them, and how it changes them.
//
// Every change is one locked change (RunLockedChange): the table locks vantaro takes for the same
// work (a refusal names the station that holds the lock and changes nothing), then the writes as
// one engine transaction, so a change that fails, or a builder that is killed, leaves none of its
// rows behind. The messages of the layers below are collected while the transaction runs, and
// shown by the caller afterwards: no box stands on the screen while other stations wait for the
// transaction to end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/card_list.h"
#include "model/card_record.h"
#include "model/reporter.h"
#include "tables/cursor.h"
#include "tables/database.h"

namespace builder {

using ArticleNo = std::int32_t;

// The cursors the builder opens (not owned) and the article text file.
struct BuilderTables {
  tables::Database* database = nullptr;
  tables::Cursor* carts = nullptr;
  tables::Cursor* texts = nullptr;
  tables::Cursor* infto = nullptr;
  tables::Cursor* filename = nullptr;
  tables::Cursor* numfile = nullptr;
  std::string store_file;  // native path of "texts.res"
};

// The outcome of a change. `message` (code page 866, lines that begin with byte 3 centred) says
// why it was not done, or what the layers below had to say about one that was; empty otherwise.
struct ChangeOutcome {
  bool done = false;
  std::string message;
};

// A table lock a change needs: on `cursor`'s table, of kind 1 or 2.
struct NeededLock {
  tables::Cursor* cursor;
  int kind;
};

// "Locked by other user" and, on a line of its own, the holder's name when it is known.
std::string LockedMessage(std::string_view holder);

// Takes `locks` in order (a refusal releases what was taken and gives LockedMessage), then runs
// `work` as one transaction of `database`, with `reporter` collecting the messages of the layers
// below (the engine's error boxes included). `work` returns kOk to keep its writes; anything else
// undoes all of them. A refusal of its own goes into *refusal (code page 866) with a result
// other than kOk. The locks are released at the end, however it ends.
ChangeOutcome RunLockedChange(
    tables::Database& database, const std::vector<NeededLock>& locks,
    const std::function<tables::ResultCode(const model::Reporter& reporter, std::string* refusal)>&
        work);

// --- Look-ups --------------------------------------------------------------------------------

// One above the highest article number of "texts", "numfile", "filename" and of every card in
// "carts" (withdrawn ones as their number made positive); 1 for empty tables, 0 when the highest
// is the largest 32-bit number.
ArticleNo NextFreeArticleNumber(const BuilderTables& tables);

// Why `number` cannot be a new article's (code page 866), or empty: it must be above 0, and no
// "texts" row, "numfile" row, "filename" row or card (live or withdrawn) may carry it.
std::string ArticleNumberProblem(const BuilderTables& tables, ArticleNo number);

// The article that `name` names in "filename", or nullopt.
std::optional<ArticleNo> ArticleOfName(tables::Cursor& filename, std::string_view name);

// The live cards of `article` in every topic, in topic order.
std::vector<std::unique_ptr<model::CardRecord>> CardsOfArticle(tables::Cursor& carts,
                                                               ArticleNo article);

// The number of live cards of `topic`.
int LiveCardCount(tables::Cursor& carts, std::int16_t topic);

// One card for every article that has live cards (its card in the lowest topic), sorted by title
// as a topic list is (equal titles allowed). Rows that cannot be read are left out.
std::unique_ptr<model::CardList> ArticleCardList(tables::Cursor& carts);

}  // namespace builder
