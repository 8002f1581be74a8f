// The card title search (F3), the full-text search over the articles (Shift+F3, command 177), the
// last search's results (F4) and the result loop around the card list dialog.
//
// F3 asks for a text (kept in ProgramState::search_text), searches every card title of "carts"
// for it after folding both (model::SearchCards, through the title index when the database has
// one), keeps the hits in "search.col" in the working directory and shows them in the card list
// dialog "Di"; from there the user opens an article or writes it to the printer or a file
// (article_output.h). Shift+F3 asks for words (ProgramState::text_search_words) and lists the
// cards of the articles that hold them (model::SearchCardsByWords), in the same way; an article
// opened from that list shows where the words stand. F4 shows the list kept in "search.col"
// again.
//
//   app.hooks().search_key = [&app](std::uint16_t key) { return HandleSearchKey(app, key); };
//
// The working directory is the first line of "C:\Working.cfg", "C:\" when that is empty or
// missing. Its text is a plain prefix: "C:\notes" gives "C:\notessearch.col", next to the
// directory, as users of the configuration file have always got.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browse/card_list_dialog.h"
#include "model/card_list.h"
#include "model/card_search.h"
#include "model/progress.h"
#include "model/reporter.h"
#include "model/topic_card_set.h"
#include "platform/os/paths.h"
#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"
#include "tables/cursor.h"

namespace shell {

class ShellApplication;

inline constexpr int kSearchTextMax = 79;
inline constexpr std::string_view kCardListDialogKey = "Di";
using model::kSearchFileName;

// The working directory text (code page 866): the first line of "C:\Working.cfg", or "C:\".
std::string WorkingDirectoryText();
// The native path of the working directory text followed directly by `name`.
os::MappedPath InWorkingDirectory(std::string_view name);

// Build card list dialog: loads the dialog `key` from the program's "Morvalen.stl" and readies it
// for `list` (not owned; the list outlives the dialog) with `card_set` (null for search results)
// and card `index` focused (browse::PrepareCardListDialog). nullptr when the resource file or the
// key cannot give a card list dialog; an error box has said so.
std::unique_ptr<browse::CardListDialog> BuildCardListDialog(ShellApplication& app,
                                                            model::CardList* list,
                                                            std::string_view key,
                                                            model::TopicCardSet* card_set,
                                                            int index);

// The focused card of a dialog that has run: its title list's focused item, 0 without one.
int FocusedCard(const browse::CardListDialog& dialog);

// The result loop over `list` with the first card focused, then, when it ended with "open", the
// article of the chosen card from "texts.res" of the program's directory (help context 121, no
// list to return to), showing where `words` (folded; those of a full-text search) stand in it.
void RunResultLoop(ShellApplication& app, model::CardList& list,
                   const std::vector<std::string>& words = {});

// F3. Does nothing (false) while a card list dialog is running; otherwise asks, searches, saves
// and runs the result loop, and returns true: the key is consumed.
bool SearchArticles(ShellApplication& app);
// Shift+F3. Does nothing (false) while a card list dialog is running; otherwise asks for words,
// lists the cards of the articles holding them, saves and runs the result loop, and returns
// true. A database without the word index of its texts gets one first (the user is told it is
// being made, and a progress window shows it).
bool SearchArticleTexts(ShellApplication& app);
// F4. Does nothing while a card list dialog is running (the classic program stacked another list
// over it); otherwise shows string 206 when "search.col" cannot be read, else runs the result
// loop over it. The key is never consumed by it: false.
bool ShowPreviousResults(ShellApplication& app);
// The hook for the keys F3, Shift+F3 and F4; false for any other key.
bool HandleSearchKey(ShellApplication& app, std::uint16_t key_code);

}  // namespace shell
