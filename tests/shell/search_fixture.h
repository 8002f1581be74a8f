// A started vantaro for the searches, the topic lists and the article output: the program's
// strings, a card list dialog "Di" in "Morvalen.stl", cards put into "carts" as another program
// would, article texts in "texts.res", the topic files, and the openings the program asked for.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browse/card_count_view.h"
#include "browse/card_list_dialog.h"
#include "browse/card_mark_list.h"
#include "browse/card_search_line.h"
#include "browse/card_title_list.h"
#include "model/text_store.h"
#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scroll_bar.h"
#include "shell/article_search.h"
#include "shell/topic_card_lists.h"
#include "tests/shell/shell_fixture.h"
#include "tests/tables/test_support.h"

namespace shell::testing {

// A card as a row of "carts" (texts UTF-8, as SQLite holds them).
struct CardRow {
  int topic;
  int number;  // negative: withdrawn
  std::string title;
  std::string mark_first = "";  // "" is blank
};

class SearchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::vector<std::pair<int, std::string>> strings = DefaultStrings();
    strings.insert(strings.end(), {{206, "No previous results"},
                                   {209, "Printer not ready"},
                                   {213, "Cannot create the file"},
                                   {214, "Cannot write the file"}});
    WriteStrings(strings);
    WriteCardListDialog();
  }
  void TearDown() override {
    ::unsetenv("VANTARO_PRINTER");
    ::unsetenv("VANTARO_CHARSET");
  }

  // "Di": a dialog of 70 x 20 with a title list of 12 rows, two mark columns, the search line
  // and the count line; the title list has the focus, or the search line as in the demo's.
  void WriteCardListDialog(bool search_line_focused = false) {
    streams::Status status;
    auto file = streams::ResourceFile::OpenFile((dir_ / "Morvalen.stl").string(),
                                                streams::FileMode::kReadWrite, &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    browse::CardListDialog dialog(ui::Rect(5, 1, 75, 21), "Cards");
    auto* bar = dialog.Insert(std::make_unique<ui::ScrollBar>(ui::Rect(47, 2, 48, 14)));
    auto* titles =
        dialog.Insert(std::make_unique<browse::CardTitleList>(ui::Rect(2, 2, 42, 14), 1, bar));
    auto* first = dialog.Insert(std::make_unique<browse::CardMarkList>(
        ui::Rect(43, 2, 44, 14), browse::CardMarkList::Column::kFirst, bar));
    auto* second = dialog.Insert(std::make_unique<browse::CardMarkList>(
        ui::Rect(45, 2, 46, 14), browse::CardMarkList::Column::kSecond, bar));
    auto* search =
        dialog.Insert(std::make_unique<browse::CardSearchLine>(ui::Rect(2, 15, 42, 16), 60));
    dialog.Insert(std::make_unique<browse::CardCountView>(ui::Rect(1, 17, 69, 18)));
    dialog.SetLists(titles, first, second);
    if (search_line_focused) {
      search->Select();
    } else {
      titles->Select();
    }
    ASSERT_TRUE(file->Put(kCardListDialogKey, dialog).ok());
    ASSERT_TRUE(file->Close().ok());
  }

  std::string Database() const { return (dir_ / "morvalen.db").string(); }

  // Rows in the order given (the table orders them by topic and number itself).
  void AddCards(const std::vector<CardRow>& rows) {
    for (const CardRow& row : rows) {
      const std::string mark = row.mark_first.empty() ? "NULL" : "'" + row.mark_first + "'";
      const std::string sql = "INSERT INTO carts VALUES (" + std::to_string(row.topic) + ", " +
                              std::to_string(row.number) + ", '" + row.title + "', 'i1', 'i2', " +
                              mark + ", NULL, '2001-05-17')";
      ASSERT_EQ(tables::testing::Sql(Database(), sql), 0) << sql;
    }
  }
  void AddFileName(int number, std::string_view name) {
    ASSERT_EQ(
        tables::testing::Sql(Database(), "INSERT INTO numfile VALUES (" + std::to_string(number) +
                                             ", '" + std::string(name) + "')"),
        0);
  }

  // A collection file of string entries (code page 866) in the program's directory.
  void WriteTopicFile(std::string_view name, const std::vector<std::string>& entries) {
    streams::StringCollection list(static_cast<int>(entries.size()), 8);
    for (const std::string& entry : entries) list.AppendLoaded(std::string(entry));
    streams::FileStream out((dir_ / name).string(), streams::FileMode::kCreate);
    out.WriteObject(list);
    ASSERT_TRUE(out.Close().ok());
  }
  // Topics 0..n-1 named by `names` (UTF-8).
  void WriteTopics(const std::vector<std::string>& names) {
    std::vector<std::string> cp866;
    std::vector<std::string> files;
    for (const std::string& name : names) {
      cp866.push_back(streams::Utf8ToCp866(name));
      files.push_back("topic.txt");
    }
    WriteTopicFile("NameCol.col", cp866);
    WriteTopicFile("FileCol.col", files);
  }

  // A started program whose About dialog the first step dismisses; it records every article
  // opening it is asked for.
  std::unique_ptr<App> Started() {
    auto app = MakeApp();
    EXPECT_TRUE(app->Start()) << app->exit_message();
    App* raw = app.get();
    app->hooks().search_key = [raw](std::uint16_t key) { return HandleSearchKey(*raw, key); };
    app->hooks().open_article = [this](const ArticleOpening& o) { openings_.push_back(o); };
    app->Then([this] { screen_.PushKey(ui::kKeyEnter); });
    return app;
  }

  // Stores an article's lines (code page 866) in "texts.res" of the program's directory.
  void StoreText(App& app, std::int32_t number, const std::vector<std::string>& lines) {
    const streams::Status saved = model::SaveText(lines, number, &app.cursor(Table::kTexts),
                                                  (dir_ / "texts.res").string(), "title");
    ASSERT_TRUE(saved.ok()) << saved.ToString();
  }

  // The running card list dialog, or null.
  static browse::CardListDialog* RunningList(App& app) {
    return dynamic_cast<browse::CardListDialog*>(
        ui::Message(app.desktop(), ui::kEvBroadcast, browse::kCmCardListQuery));
  }
  // The titles (UTF-8) of the running card list dialog's list; empty without one.
  static std::vector<std::string> ListedTitles(App& app) {
    std::vector<std::string> titles;
    browse::CardListDialog* dialog = RunningList(app);
    if (dialog == nullptr || dialog->title_list() == nullptr) return titles;
    const model::CardList* list = dialog->title_list()->card_list();
    for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
      titles.push_back(streams::Cp866ToUtf8(list->At(i).Title()));
    }
    return titles;
  }
  static int FocusedIndex(App& app) {
    browse::CardListDialog* dialog = RunningList(app);
    return dialog != nullptr && dialog->title_list() != nullptr ? dialog->title_list()->focused()
                                                                : -1;
  }

  // Types F3, the text and Enter.
  void Search(std::string_view utf8) {
    screen_.PushKey(ui::kKeyF3);
    screen_.PushText(utf8);
    screen_.PushKey(ui::kKeyEnter);
  }

  std::vector<ArticleOpening> openings_;
};

}  // namespace shell::testing
