/*
 * Finds articles by card text or by words in their texts, and brings back the last results. Both
 * searches save their hits to a file in the working directory before showing them, and the
 * previous-results path reads that file again; all three end in RunResultLoop, which shows the
 * list, outputs articles and opens the chosen one. The application state carries the typed texts
 * and the words that belong to the saved results. A running card list dialog blocks all three.
 */
#include "shell/article_search.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "browse/card_title_list.h"
#include "browse/commands.h"
#include "model/article_text_index.h"
#include "model/text_words.h"
#include "platform/os/paths.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "shell/article_output.h"
#include "shell/config_paths.h"
#include "shell/menu_resources.h"
#include "shell/program_strings.h"
#include "shell/shell_application.h"
#include "shell/small_operations.h"
#include "shell/topic_card_lists.h"
#include "viewer/link_markup.h"
#include "widgets/message_boxes.h"

namespace shell {

using namespace streams::literals;

namespace {

using tables::ResultCode;
namespace code = tables::code;

constexpr std::string_view kNoHits = "Нет статей с таким контекстом."_cp;
constexpr std::string_view kNoArticlesWithWords = "Нет статей с такими словами."_cp;
constexpr std::string_view kTextIndexBuilt =
    "\x03Индекс текстов ещё не построен.\n\x03Он строится сейчас; это делается один раз."_cp;
constexpr std::string_view kTextIndexFailed = "\x03Индекс текстов не построен."_cp;

void ShowError(std::string_view text) { ui::MessageBox(text, ui::kMfError | ui::kMfCancelButton); }

// Whether a card list dialog (of a search or a topic) is running. F3 and F4 stay out of it: a
// list opened over it would stack up with every press, and an article opened from that list
// would stand in front of a dialog that still takes every key.
bool CardListDialogRunning(ShellApplication& app) {
  // The broadcast returns non-null when some view answers the query; without a desktop no dialog
  // counts as running.
  return app.desktop() != nullptr &&
         ui::Message(app.desktop(), ui::kEvBroadcast, browse::kCmCardListQuery) != nullptr;
}

}  // namespace

// Takes the first line of the configuration file, or the initial text when the path is unmapped or
// the line is empty. Callers append a file name directly, so the text must already end with a
// separator.
std::string WorkingDirectoryText() {
  const os::MappedPath config = os::MapDosPath(WorkingDirectoryFile().dos_path);
  std::string text;
  if (config.ok) text = FirstLineOfFile(os::ResolveIgnoringCase(config.path));
  return text.empty() ? std::string(WorkingDirectoryFile().initial_text) : text;
}

os::MappedPath InWorkingDirectory(std::string_view name) {
  os::MappedPath mapped = os::MapDosPath(WorkingDirectoryText() + std::string(name));
  // An unmapped path goes back as it is, with its error for the caller to show.
  if (mapped.ok) mapped.path = os::ResolveIgnoringCase(mapped.path);
  return mapped;
}

// Loads a fresh dialog from the resource file and attaches the cards to it. The list stays the
// caller's and must outlive the dialog: RunResultLoop lends the same one to each dialog it builds.
// On a failed load the error box has been shown and the result is null, so callers just stop.
std::unique_ptr<browse::CardListDialog> BuildCardListDialog(ShellApplication& app,
                                                            model::CardList* list,
                                                            std::string_view key,
                                                            model::TopicCardSet* card_set,
                                                            int index) {
  const std::filesystem::path file =
      os::FindFileIgnoringCase(app.directory().string(), std::string(kResourceFileName));
  streams::Status status;
  std::unique_ptr<browse::CardListDialog> dialog =
      LoadResource<browse::CardListDialog>(file, key, app.registry(), &status);
  if (dialog == nullptr) {
    ShowError("\x03" + std::string(kResourceFileName) + ": " + std::string(key) + "\r" +
              streams::Utf8ToCp866(status.ToString()));
    return nullptr;
  }
  browse::PrepareCardListDialog(*dialog, list, card_set, index, app.state().text_view_mode);
  return dialog;
}

// Returns 0 also when there is no list or no card, so 0 does not prove that a card exists: check
// the list for emptiness before using the result as an index.
int FocusedCard(const browse::CardListDialog& dialog) {
  const browse::CardTitleList* titles = dialog.title_list();
  if (titles == nullptr || titles->card_list() == nullptr || titles->card_list()->empty()) return 0;
  return std::max(0, titles->focused());
}

// Shows the results until the user opens a card or cancels. Each pass builds a new dialog, and
// outputting a card only remembers its place: after output of card 5 the next dialog starts at
// index 5. The article is opened after the loop, when the last dialog has been destroyed, so it
// does not compete with a dialog that takes the keys.
void RunResultLoop(ShellApplication& app, model::CardList& list,
                   const std::vector<std::string>& words) {
  int index = 0;
  std::int32_t chosen = 0;
  std::uint16_t ended = ui::kCmCancel;
  do {
    std::unique_ptr<browse::CardListDialog> dialog =
        BuildCardListDialog(app, &list, kCardListDialogKey, nullptr, index);
    if (dialog == nullptr) return;
    ended = app.ExecuteDialog(dialog.get());
    const int focused = FocusedCard(*dialog);
    // On an empty list an open command still ends the loop, but chosen stays 0 and nothing is
    // opened below.
    if (ended == browse::kCmCardOpen && !list.empty()) {
      chosen = list.At(static_cast<std::size_t>(focused)).ArticleNo();
    } else if (ended == browse::kCmCardOutput && !list.empty()) {
      index = focused;
      const std::int32_t number = list.At(static_cast<std::size_t>(focused)).ArticleNo();
      viewer::StoreTextSource texts(&app.cursor(Table::kTexts), TextsFile(app, ""), BoxReporter());
      const viewer::ArticleText text = LoadArticleText(app, texts, number);
      // A text that was not loaded is skipped, and the list comes up again at the same card.
      if (text.loaded()) OutputArticle(app, text.lines(), number);
    }
  } while (ended != browse::kCmCardOpen && ended != ui::kCmCancel);

  if (ended == browse::kCmCardOpen && chosen != 0 && app.hooks().open_article) {
    ArticleOpening opening;
    opening.cursor = &app.cursor(Table::kTexts);
    opening.texts_file = TextsFile(app, "");
    opening.article_no = chosen;
    opening.help_ctx = kTextsHelpCtx;
    opening.hit_words = words;
    app.hooks().open_article(opening);
  }
}

namespace {

// Keeps `results` in "search.col" for F4 (an error box when it cannot), then runs the result
// loop over them.
void ShowResults(ShellApplication& app, model::CardList& results,
                 const std::vector<std::string>& words) {
  const os::MappedPath file = InWorkingDirectory(kSearchFileName);
  // An unmapped path is turned into a status too, so both kinds of failure reach the same error
  // box.
  const streams::Status saved = file.ok ? model::SaveSearchResults(results, file.path)
                                        : streams::Status::NotFound(file.error);
  // The hits are shown all the same; only F4 will not find them.
  if (!saved.ok()) {
    ShowError("\x03" + std::string(kSearchFileName) + ":\r" +
              streams::Utf8ToCp866(saved.ToString()));
  }
  // The words must match the file. When saving failed, an older file may still be there, and F4
  // would mark the new words in articles of the old search.
  app.state().result_words = saved.ok() ? words : std::vector<std::string>();
  RunResultLoop(app, results, words);
}

}  // namespace

// Returns false only when a running card list keeps the search out; a cancelled box, an empty text
// and a search without hits all return true.
bool SearchArticles(ShellApplication& app) {
  if (CardListDialogRunning(app)) return false;
  // A reference into the application state, so the text entered is kept for the next search.
  std::string& text = app.state().search_text;
  if (ui::InputBox("Поиск статей"_cp, "Введите текст:"_cp, text, kSearchTextMax) != ui::kCmOK ||
      text.empty()) {
    return true;
  }
  std::unique_ptr<model::CardList> results;
  {
    // The inner scope removes the progress window and the title index before a message or the list
    // appears. Without a database the index stays null and the search is called without one.
    widgets::WindowProgress progress;
    std::unique_ptr<tables::TitleIndex> index;
    if (app.database() != nullptr) index = model::OpenTitleIndex(*app.database());
    results =
        model::SearchCards(app.cursor(Table::kCarts), text, progress, BoxReporter(), index.get());
  }
  if (results->empty()) {
    ui::MessageBox(kNoHits, ui::kMfWarning | ui::kMfCancelButton);
    return true;
  }
  // No words are passed on, so an article opened from these results has none to mark.
  ShowResults(app, *results, {});
  return true;
}

namespace {

// The word index of the texts, up to date; made first when the database has none (or one made
// by other rules), with the user told so. nullptr when it cannot be had (the engine's error, or
// a message, has been shown).
std::unique_ptr<model::ArticleTextIndex> TextIndex(ShellApplication& app) {
  if (app.database() == nullptr) return nullptr;
  tables::Database& database = *app.database();
  std::string path_error;
  const std::string texts_file = TopicTextsFile(app, &path_error);
  if (texts_file.empty()) {
    ShowError("\x03" + path_error);
    return nullptr;
  }
  std::unique_ptr<model::ArticleTextIndex> index;
  // Shared by the first attempt and the one after Create, so both open the index with the same
  // arguments.
  auto open = [&] {
    return model::ArticleTextIndex::Open(database, app.cursor(Table::kTexts), texts_file,
                                         viewer::ShowStoredLines, &index);
  };
  ResultCode rc = open();
  // Only a missing or outdated index is rebuilt, and only once: if opening fails again after
  // Create, rc keeps that code and goes to the error branch.
  if (rc == code::kIndexMissing || rc == code::kIndexOutOfDate) {
    ui::MessageBox(kTextIndexBuilt, ui::kMfInformation | ui::kMfOKButton);
    rc = model::ArticleTextIndex::Create(database);
    if (rc == code::kOk) rc = open();
  }
  if (rc == code::kOk) {
    widgets::WindowProgress progress;
    // Runs on every search, not just after Create, so that an existing index catches up with the
    // texts before it is used.
    rc = index->Update(progress);
  }
  // Failures of opening, creating and updating all meet here; the index is dropped, so the caller
  // never gets one that is half updated.
  if (rc != code::kOk) {
    (void)model::ShowEngineError(app.cursor(Table::kTexts), rc);
    ui::MessageBox(kTextIndexFailed, ui::kMfError | ui::kMfCancelButton);
    return nullptr;
  }
  return index;
}

}  // namespace

// Searches the article texts for words. Depending on the database it reads every text or asks the
// word index, and both ways fill the same results, so the rest does not depend on the choice.
bool SearchArticleTexts(ShellApplication& app) {
  if (CardListDialogRunning(app)) return false;
  std::string& text = app.state().text_search_words;
  if (ui::InputBox("Поиск в текстах"_cp, "Введите слова:"_cp, text, kSearchTextMax) != ui::kCmOK) {
    return true;
  }
  const std::vector<std::string> words = model::SearchWords(text);
  // Input that yields no words ends quietly, without the message for a search that found nothing.
  if (words.empty() || app.database() == nullptr) return true;
  std::unique_ptr<model::CardList> results;
  if (!app.database()->keeps_search_indexes()) {
    // A database on a server keeps no word index: every text is read, the same cards found.
    std::string path_error;
    const std::string texts_file = TopicTextsFile(app, &path_error);
    if (texts_file.empty()) {
      ShowError("\x03" + path_error);
      return true;
    }
    widgets::WindowProgress progress;
    results =
        model::SearchCardsInTexts(app.cursor(Table::kCarts), app.cursor(Table::kTexts), texts_file,
                                  viewer::ShowStoredLines, words, progress, BoxReporter());
  } else {
    std::unique_ptr<model::ArticleTextIndex> index = TextIndex(app);
    // The user has already seen the reason, so nothing more is shown.
    if (index == nullptr) return true;
    // Created only after TextIndex has returned, when the progress window of its update is gone.
    widgets::WindowProgress progress;
    results = model::SearchCardsByWords(app.cursor(Table::kCarts), *index, words, progress,
                                        BoxReporter());
  }
  if (results->empty()) {
    ui::MessageBox(kNoArticlesWithWords, ui::kMfWarning | ui::kMfCancelButton);
    return true;
  }
  ShowResults(app, *results, words);
  return true;
}

// Returns false on every path, even after the list was shown, so through HandleSearchKey F4 looks
// the same as a key not handled here.
bool ShowPreviousResults(ShellApplication& app) {
  if (CardListDialogRunning(app)) return false;
  const os::MappedPath file = InWorkingDirectory(kSearchFileName);
  std::unique_ptr<model::CardList> results;
  if (file.ok) results = model::ReadSearchResults(file.path, app.registry());
  // An unmapped path and a file that gives no results both leave the list null and get the same
  // message.
  if (results == nullptr) {
    ui::MessageBox(app.String(text::kNoPreviousResults), ui::kMfWarning | ui::kMfCancelButton);
    return false;
  }
  // These words were kept when the file was last saved, so articles opened from the old results
  // get their hits marked again.
  RunResultLoop(app, *results, app.state().result_words);
  return false;
}

bool HandleSearchKey(ShellApplication& app, std::uint16_t key_code) {
  if (key_code == ui::kKeyF3) return SearchArticles(app);
  if (key_code == ui::kKeyShiftF3) return SearchArticleTexts(app);
  if (key_code == ui::kKeyF4) return ShowPreviousResults(app);
  return false;
}

}  // namespace shell
