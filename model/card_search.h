// The searches over every card: by a text in the titles (F3) and by words in the articles, and
// the file "search.col" that keeps the last result for F4.
//
// Both give a result list as the title search always has: a CardList without equal titles,
// sorted by title, of the cards met in table order (Topic, ArticleNo), withdrawn cards (negative
// ArticleNo) left out, of cards with equal titles only the first met. The cards keep their
// number, texts, marks and date; their Topic is 0, as a search result belongs to no topic.
// When the hits pass the card list's limit, the first ones are kept and the reporter warns once
// (kListLimitWarning). An engine error is shown (ShowEngineError) and ends the search with the
// hits found so far.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/article_text_index.h"
#include "model/card_list.h"
#include "model/progress.h"
#include "model/reporter.h"
#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/title_index.h"

namespace model {

inline constexpr std::string_view kSearchFileName = "search.col";

// The title index of `database` made with this program's folding, or nullptr when it has none
// or one made otherwise: the title search then reads the table.
std::unique_ptr<tables::TitleIndex> OpenTitleIndex(tables::Database& database);

// The hits of `text` in the card titles of `carts`: every card whose folded Title
// (FoldForSearch) holds the folded text. An empty text finds nothing. With `index` (the title
// index of the cursor's database) and a text of at least TitleIndex::kShortestText characters,
// the index is brought up to date and names the cards to read; otherwise, and whenever the index
// fails, every row is read. The hits are the same either way. `progress` gets the title
// "Поиск..." and the row count as its total (the index's candidates, when it is used), and one
// step per row read.
std::unique_ptr<CardList> SearchCards(tables::Cursor& carts, std::string_view text,
                                      Progress& progress = NoProgress(),
                                      const Reporter& reporter = NoReporter(),
                                      tables::TitleIndex* index = nullptr);

// The cards of the articles that hold, for each of `words` (SearchWords of the user's text), a
// word beginning with it, in the visible text of the article. `index` must be up to date
// (ArticleTextIndex::Update). `progress` as above, over the cards the index names.
std::unique_ptr<CardList> SearchCardsByWords(tables::Cursor& carts, ArticleTextIndex& index,
                                             const std::vector<std::string>& words,
                                             Progress& progress = NoProgress(),
                                             const Reporter& reporter = NoReporter());

// The same cards as SearchCardsByWords, for a database without a word index (one on a server):
// every text of `texts` (a cursor on "texts") is read from its store file `store_file`, turned
// into the displayed lines by `show` and its words tested, then one pass over "carts" gives the
// cards of the articles found. `progress` gets "Поиск..." and one step per text, then per card.
// A text that cannot be read has no words, as in the index.
std::unique_ptr<CardList> SearchCardsInTexts(tables::Cursor& carts, tables::Cursor& texts,
                                             const std::string& store_file,
                                             const ArticleTextIndex::ShowLines& show,
                                             const std::vector<std::string>& words,
                                             Progress& progress = NoProgress(),
                                             const Reporter& reporter = NoReporter());

// Writes `list` to the collection file `native_path`. The new contents replace the old ones
// whole only once they are written (through a temporary file beside it), so a failed write keeps
// the last results and no bytes of a longer old list are left behind.
[[nodiscard]] streams::Status SaveSearchResults(const CardList& list,
                                                const std::string& native_path);
// Reads the card list stored in `native_path`. nullptr with *status (when given) telling why:
// NotFound-like IoError when it cannot be opened, or what was wrong with its bytes.
std::unique_ptr<CardList> ReadSearchResults(const std::string& native_path,
                                            const streams::TypeRegistry& registry,
                                            streams::Status* status = nullptr);

}  // namespace model
