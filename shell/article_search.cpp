#include "shell/article_search.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <vector>

#include "browse/card_title_list.h"
#include "browse/commands.h"
#include "model/search_folding.h"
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
#include "widgets/message_boxes.h"

namespace shell {

using namespace streams::literals;

namespace {

using tables::ResultCode;
namespace code = tables::code;

// Fields of a "carts" row.
constexpr int kCartsTopic = 1;
constexpr int kCartsArticleNo = 2;
constexpr int kCartsTitle = 3;

// A search result list grows one card at a time and keeps no equal titles.
constexpr int kResultLimit = 1;
constexpr int kResultDelta = 1;

// `text` folded into `out`, reusing its room (one title per row of the whole table).
void FoldInto(std::string_view text, std::string* out) {
  out->resize(text.size());
  std::transform(text.begin(), text.end(), out->begin(), [](char c) {
    return static_cast<char>(model::FoldCharForSearch(static_cast<std::uint8_t>(c)));
  });
}

void ShowError(std::string_view text) { ui::MessageBox(text, ui::kMfError | ui::kMfCancelButton); }

// The live card of the cursor's row, topic cleared; null when the row cannot be read again.
std::unique_ptr<model::CardRecord> ResultCard(tables::Cursor& carts, std::int16_t topic,
                                              const model::Reporter& reporter) {
  model::TopicCardSet set(carts, topic, reporter);
  bool withdrawn = false;
  std::unique_ptr<model::CardRecord> card = set.ReadCard(topic, &withdrawn);
  if (card == nullptr || withdrawn) return nullptr;
  card->SetTopic(0);
  return card;
}

// Whether a card list dialog (of a search or a topic) is running. F3 and F4 stay out of it: a
// list opened over it would stack up with every press, and an article opened from that list
// would stand in front of a dialog that still takes every key.
bool CardListDialogRunning(ShellApplication& app) {
  return app.desktop() != nullptr &&
         ui::Message(app.desktop(), ui::kEvBroadcast, browse::kCmCardListQuery) != nullptr;
}

}  // namespace

std::unique_ptr<model::CardList> SearchCards(tables::Cursor& carts, std::string_view text,
                                             model::Progress& progress,
                                             const model::Reporter& reporter) {
  auto list = std::make_unique<model::CardList>(kResultLimit, kResultDelta, &carts);
  list->set_duplicates(false);
  if (text.empty()) return list;
  const std::string folded_text = model::FoldForSearch(text);

  model::TopicCardSet all_topics(carts, 0, reporter);
  progress.Start("Поиск..."_cp, all_topics.RowCount());

  // The hits are collected in table order and sorted once at the end: the first card met with a
  // title is the one kept, as inserting each into the sorted list would keep it, without moving
  // half the list for every hit.
  std::vector<std::unique_ptr<model::CardRecord>> hits;
  std::unordered_set<std::string> titles;
  bool full = false;
  std::string title;
  std::string folded_title;
  const tables::Record& record = carts.record();
  ResultCode rc = carts.GoToBegin();
  while (rc == code::kOk && (rc = carts.Next()) == code::kOk) {
    progress.Step();
    rc = carts.ReadCurrent();
    if (rc == code::kRecordDeleted) {
      rc = code::kOk;  // deleted by another program meanwhile: nothing to find there
      continue;
    }
    if (rc != code::kOk) break;
    bool blank = false;
    std::int32_t number = 0;
    std::int16_t topic = 0;
    // A value another program stored in the wrong form is no title to find.
    if (record.GetText(kCartsTitle, &title, &blank) != code::kOk) continue;
    FoldInto(title, &folded_title);
    if (folded_title.find(folded_text) == std::string::npos) continue;
    if (record.GetInt32(kCartsArticleNo, &number, &blank) != code::kOk || number < 0) continue;
    if (full || titles.contains(title)) continue;
    if (hits.size() == static_cast<std::size_t>(streams::kMaxCollectionSize)) {
      full = true;
      continue;
    }
    if (record.GetInt16(kCartsTopic, &topic, &blank) != code::kOk) continue;
    std::unique_ptr<model::CardRecord> card = ResultCard(carts, topic, reporter);
    if (card == nullptr) continue;
    titles.insert(title);
    hits.push_back(std::move(card));
  }
  if (rc != code::kEndOfTable) (void)model::ShowEngineError(carts, rc);

  std::vector<std::pair<std::string_view, std::size_t>> order;
  order.reserve(hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) order.emplace_back(hits[i]->Title(), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return streams::CompareBytes(a.first, b.first) < 0;
  });
  for (const auto& entry : order) {
    const model::CardList::InsertResult inserted = list->Insert(hits[entry.second]);
    if (!inserted.status.ok()) full = true;
  }
  if (full) reporter.Warning(model::kListLimitWarning);
  progress.Finish();
  return list;
}

std::string WorkingDirectoryText() {
  const os::MappedPath config = os::MapDosPath(WorkingDirectoryFile().dos_path);
  std::string text;
  if (config.ok) text = FirstLineOfFile(os::ResolveIgnoringCase(config.path));
  return text.empty() ? std::string(WorkingDirectoryFile().initial_text) : text;
}

os::MappedPath InWorkingDirectory(std::string_view name) {
  os::MappedPath mapped = os::MapDosPath(WorkingDirectoryText() + std::string(name));
  if (mapped.ok) mapped.path = os::ResolveIgnoringCase(mapped.path);
  return mapped;
}

streams::Status SaveSearchResults(const model::CardList& list, const std::string& native_path) {
  const std::string temp = native_path + ".new";
  streams::FileStream out(temp, streams::FileMode::kCreate);
  if (out.ok()) out.WriteObject(list);
  streams::Status status = out.Close();
  if (status.ok() && std::rename(temp.c_str(), native_path.c_str()) != 0) {
    status = streams::Status::IoError("cannot replace " + native_path, errno);
  }
  if (!status.ok()) std::remove(temp.c_str());
  return status;
}

std::unique_ptr<model::CardList> ReadSearchResults(const std::string& native_path,
                                                   const streams::TypeRegistry& registry,
                                                   streams::Status* status) {
  streams::FileStream in(native_path, streams::FileMode::kRead);
  in.set_registry(registry);
  std::unique_ptr<model::CardList> list;
  if (in.ok()) list = in.ReadObjectAs<model::CardList>();
  if (list == nullptr && in.ok())
    in.SetError(streams::Status::Corrupt(native_path + " holds no card list"));
  if (status != nullptr) *status = in.status();
  (void)in.Close();
  return list;
}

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

int FocusedCard(const browse::CardListDialog& dialog) {
  const browse::CardTitleList* titles = dialog.title_list();
  if (titles == nullptr || titles->card_list() == nullptr || titles->card_list()->empty()) return 0;
  return std::max(0, titles->focused());
}

void RunResultLoop(ShellApplication& app, model::CardList& list) {
  int index = 0;
  std::int32_t chosen = 0;
  std::uint16_t ended = ui::kCmCancel;
  do {
    std::unique_ptr<browse::CardListDialog> dialog =
        BuildCardListDialog(app, &list, kCardListDialogKey, nullptr, index);
    if (dialog == nullptr) return;
    ended = app.ExecuteDialog(dialog.get());
    const int focused = FocusedCard(*dialog);
    if (ended == browse::kCmCardOpen && !list.empty()) {
      chosen = list.At(static_cast<std::size_t>(focused)).ArticleNo();
    } else if (ended == browse::kCmCardOutput && !list.empty()) {
      index = focused;
      const std::int32_t number = list.At(static_cast<std::size_t>(focused)).ArticleNo();
      viewer::StoreTextSource texts(&app.cursor(Table::kTexts), TextsFile(app, ""), BoxReporter());
      const viewer::ArticleText text = LoadArticleText(app, texts, number);
      if (text.loaded()) OutputArticle(app, text.lines(), number);
    }
  } while (ended != browse::kCmCardOpen && ended != ui::kCmCancel);

  if (ended == browse::kCmCardOpen && chosen != 0 && app.hooks().open_article) {
    ArticleOpening opening;
    opening.cursor = &app.cursor(Table::kTexts);
    opening.texts_file = TextsFile(app, "");
    opening.article_no = chosen;
    opening.help_ctx = kTextsHelpCtx;
    app.hooks().open_article(opening);
  }
}

bool SearchArticles(ShellApplication& app) {
  if (CardListDialogRunning(app)) return false;
  std::string& text = app.state().search_text;
  if (ui::InputBox("Поиск статей"_cp, "Введите текст:"_cp, text, kSearchTextMax) != ui::kCmOK ||
      text.empty()) {
    return true;
  }
  std::unique_ptr<model::CardList> results;
  {
    widgets::WindowProgress progress;
    results = SearchCards(app.cursor(Table::kCarts), text, progress, BoxReporter());
  }
  if (results->empty()) {
    ui::MessageBox("Нет статей с таким контекстом."_cp, ui::kMfWarning | ui::kMfCancelButton);
    return true;
  }
  const os::MappedPath file = InWorkingDirectory(kSearchFileName);
  const streams::Status saved =
      file.ok ? SaveSearchResults(*results, file.path) : streams::Status::NotFound(file.error);
  // The hits are shown all the same; only F4 will not find them.
  if (!saved.ok()) {
    ShowError("\x03" + std::string(kSearchFileName) + ":\r" +
              streams::Utf8ToCp866(saved.ToString()));
  }
  RunResultLoop(app, *results);
  return true;
}

bool ShowPreviousResults(ShellApplication& app) {
  if (CardListDialogRunning(app)) return false;
  const os::MappedPath file = InWorkingDirectory(kSearchFileName);
  std::unique_ptr<model::CardList> results;
  if (file.ok) results = ReadSearchResults(file.path, app.registry());
  if (results == nullptr) {
    ui::MessageBox(app.String(text::kNoPreviousResults), ui::kMfWarning | ui::kMfCancelButton);
    return false;
  }
  RunResultLoop(app, *results);
  return false;
}

bool HandleSearchKey(ShellApplication& app, std::uint16_t key_code) {
  if (key_code == ui::kKeyF3) return SearchArticles(app);
  if (key_code == ui::kKeyF4) return ShowPreviousResults(app);
  return false;
}

}  // namespace shell
