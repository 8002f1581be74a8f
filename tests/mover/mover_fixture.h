// A Mover window on a headless program over a real database: topics in the topic files of a
// fresh directory, cards put through the engine, the engine's messages recorded, and a duplicate
// prompt that records the titles it was asked about and answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/card_record.h"
#include "mover/mover_window.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/model/store_database.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/tables/test_support.h"

namespace mover::testing {

using namespace streams::literals;

struct CardSpec {
  std::int16_t topic;
  std::int32_t article;
  std::string title;  // code page 866
  std::string first = {};
  std::string second = {};
};

// A progress that remembers what it was told.
struct RecordingProgress : model::Progress {
  void Start(std::string_view title, std::int32_t total) override {
    starts.emplace_back(title);
    totals.push_back(total);
  }
  void Step() override { ++steps; }
  void Finish() override { ++finishes; }
  std::vector<std::string> starts;
  std::vector<std::int32_t> totals;
  int steps = 0;
  int finishes = 0;
};

class MoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    ASSERT_NO_FATAL_FAILURE(OpenStation(tables::testing::LocalSettings()));
    ASSERT_TRUE(streams::RegisterCollectionTypes(registry_).ok());
    ASSERT_TRUE(model::RegisterCardRecord(registry_).ok());
    WriteTopics(
        {std::string("~А~лгебра"_cp), std::string("~Г~еометрия"_cp), std::string("~П~устая"_cp)});
  }

  void OpenStation(const common::EngineSettings& settings) {
    carts_.reset();
    station_.database.reset();
    station_.engine.reset();
    ASSERT_EQ(station_.Open(settings, dir_.path()), tables::code::kOk);
    station_.engine->set_net_reporter(boxes_.EngineReporter());
    carts_ = station_.OpenCursor("carts");
    ASSERT_NE(carts_, nullptr);
  }

  // Topic n is names[n]; its file string "file n".
  void WriteTopics(const std::vector<std::string>& names) {
    streams::StringCollection files(static_cast<int>(names.size()), 8);
    streams::StringCollection menu(static_cast<int>(names.size()), 8);
    for (std::size_t i = 0; i < names.size(); ++i) {
      files.AppendLoaded("file " + std::to_string(i));
      menu.AppendLoaded(std::string(names[i]));
    }
    WriteObject("FileCol.col", files);
    WriteObject("NameCol.col", menu);
  }
  void WriteObject(const std::string& name, const streams::Streamable& object) {
    streams::MemoryStream out;
    out.WriteObject(object);
    tables::testing::WriteFileBytes(dir_.File(name), std::string(out.data()));
  }

  void AddCards(const std::vector<CardSpec>& cards) {
    for (const CardSpec& c : cards) {
      tables::Record& r = carts_->record();
      r.Clear();
      ASSERT_EQ(r.PutInt16(1, c.topic), tables::code::kOk);
      ASSERT_EQ(r.PutInt32(2, c.article), tables::code::kOk);
      ASSERT_EQ(r.PutText(3, c.title), tables::code::kOk);
      ASSERT_EQ(r.PutText(6, c.first), tables::code::kOk);
      ASSERT_EQ(r.PutText(7, c.second), tables::code::kOk);
      ASSERT_EQ(carts_->Append(), tables::code::kOk);
    }
  }

  // "number:title" of the topic's stored rows by number, withdrawn ones negative, titles UTF-8.
  std::string Stored(int topic) const {
    return tables::testing::SqlValue(dir_.File("morvalen.db"),
                                     "SELECT group_concat(ArticleNo || ':' || Title, ' ') "
                                     "FROM (SELECT ArticleNo, Title FROM "
                                     "carts WHERE Topic = " +
                                         std::to_string(topic) + " ORDER BY ArticleNo)");
  }

  MoverServices Services() {
    MoverServices s;
    s.carts = carts_.get();
    s.topic_directory = dir_.path();
    s.registry = &registry_;
    s.reporter = &reporter_;
    s.progress = &progress_;
    s.program_string = program_strings_ ? program_strings_ : [](int number) {
      return "String " + std::to_string(number);
    };
    s.ask_duplicate = [this](std::string_view title, bool* ask) -> std::uint16_t {
      if (!*ask) return kDuplicateAll;
      asked_.emplace_back(title);
      if (on_asked_) on_asked_(title);
      std::uint16_t answer = kDuplicateSkip;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      if (answer == kDuplicateAll) *ask = false;
      return answer;
    };
    s.make_text_viewer = [this](const ui::Rect& bounds, ui::ScrollBar*, ui::ScrollBar*,
                                const model::CardRecord& card) -> std::unique_ptr<ui::View> {
      viewed_.push_back(card.ArticleNo());
      auto view = std::make_unique<ui::View>(bounds);
      view->SetOptions(view->options() | ui::kOfSelectable);
      return view;
    };
    return s;
  }

  // Runs `steps` on a program with a Mover window open over its desktop, then quits.
  void Run(std::vector<std::function<void()>> steps) {
    program_ = std::make_unique<ui::testing::ScriptedProgram>(screen_);
    program_->Then([this] { mover_ = MoverWindow::Open(*program_->desktop(), Services()); });
    for (auto& step : steps) program_->Then(std::move(step));
    program_->RunScript();
    program_.reset();
    mover_ = nullptr;
  }

  // Queues the keys that answer the next message box with Yes or No.
  void AnswerYes() { screen_.PushText("y"); }
  void AnswerNo() { screen_.PushText("n"); }

  // The title of card i of a pane.
  static std::string TitleOf(const CardListPane& pane, int i) {
    return std::string(pane.card_list()->At(static_cast<std::size_t>(i)).Title());
  }
  static std::vector<std::string> Titles(const CardListPane& pane) {
    std::vector<std::string> out;
    for (int i = 0; i < pane.item_count(); ++i) out.push_back(TitleOf(pane, i));
    return out;
  }
  // The screen text of row y from column x, n characters (UTF-8 of the cells).
  std::string ScreenText(int x, int y, std::size_t n) const {
    return streams::Cp866ToUtf8(screen_.TextCp866(y).substr(static_cast<std::size_t>(x), n));
  }
  // The cell at a pane's row, in screen coordinates.
  ui::Cell PaneCell(const CardListPane& pane, int column, int row) const {
    const ui::Point at = pane.MakeGlobal({column, row});
    return screen_.CellAt(at.x, at.y);
  }

  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  std::unique_ptr<tables::Cursor> carts_;
  model::testing::Boxes boxes_;
  model::Reporter reporter_ = boxes_.StoreReporter();
  streams::TypeRegistry registry_;
  // No menu bar and no status line: the desktop is the whole screen, the window 78 x 21.
  ui::TestScreen screen_{80, 23};
  std::unique_ptr<ui::testing::ScriptedProgram> program_;
  MoverWindow* mover_ = nullptr;
  std::vector<std::string> asked_;
  // Called with the title whenever the duplicate prompt is asked, before it answers.
  std::function<void(std::string_view)> on_asked_;
  std::deque<std::uint16_t> answers_;
  std::vector<std::int32_t> viewed_;
  RecordingProgress progress_;
  // Replaces the program's strings of the next Run.
  std::function<std::string(int)> program_strings_;
};

}  // namespace mover::testing
