// A real database with stored texts, and article views on it in windows shaped like the article
// window, driven headless: the fixture of the author's commands.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/article_names.h"
#include "model/text_store.h"
#include "platform/ui/desktop.h"
#include "platform/ui/editor.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/tables/test_support.h"
#include "tests/viewer/test_article_window.h"
#include "viewer/article_view.h"
#include "viewer/store_text_source.h"

namespace viewer::testing {

// Application entries 69-73 of the colour palette.
inline constexpr std::uint8_t kNormalAttr = 0x30;
inline constexpr std::uint8_t kLinkAttr = 0x3E;
inline constexpr std::uint8_t kCurrentAttr = 0x1E;
inline constexpr std::uint8_t kMarkAttr = 0x1C;
inline constexpr std::uint8_t kFoundAttr = 0x3F;

class ArticleCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir.path()));
    ASSERT_EQ(station.Open(tables::testing::LocalSettings(), dir.path()), tables::code::kOk);
    texts = station.OpenCursor("texts");
    infto = station.OpenCursor("infto");
    filename = station.OpenCursor("filename");
    numfile = station.OpenCursor("numfile");
    carts = station.OpenCursor("carts");
    store_file = dir.File("texts.res");
    source = std::make_unique<StoreTextSource>(texts.get(), store_file);
    // The work file of the external editor goes to the current directory.
    old_directory = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    clipboard.emplace(ui::Rect(0, 0, 40, 5), nullptr, nullptr, nullptr, 65520);
    ui::Editor::SetClipboard(&*clipboard);
  }
  void TearDown() override {
    ui::Editor::SetClipboard(nullptr);
    std::filesystem::current_path(old_directory);
  }

  // Stores article n with its title and stored lines (markup included), named `name` in
  // "filename" and "numfile" when that is not empty, with a card in topic 1.
  void Article(ArticleNo n, const std::string& title, const std::vector<std::string>& lines,
               const std::string& name = "") {
    ASSERT_TRUE(model::SaveText(lines, n, texts.get(), store_file, title).ok());
    ASSERT_EQ(tables::testing::AddCard(*carts, 1, n, title), tables::code::kOk);
    if (name.empty()) return;
    Sql("INSERT INTO filename VALUES ('" + name + "', " + std::to_string(n) + ")");
    Sql("INSERT INTO numfile VALUES (" + std::to_string(n) + ", '" + name + "')");
  }

  ArticleViewServices Services() {
    ArticleViewServices services;
    services.article_no_of_file = [this](std::string_view target) {
      return model::ArticleNoOfFile(*filename, target);
    };
    services.report = [this](int number) { reports.push_back(number); };
    ArticleCommandServices& commands = services.commands;
    FillTableCommandServices(commands, numfile.get(), infto.get(), texts.get(), carts.get());
    commands.text_view_mode = &mode;
    commands.program_string = [](int number) {
      return number == kDeleteAllLinksQuestion ? std::string(
                                                     "\x03"
                                                     "Delete all links?")
                                               : std::string();
    };
    commands.editor_program = [this] { return editor; };
    commands.show_referrers = [this](ArticleNo article) { referrers_shown.push_back(article); };
    return services;
  }

  // Opens article n in a new window on the desktop.
  void Open(ArticleNo n) {
    ArticleViewServices services = Services();
    auto w = std::make_unique<TestArticleWindow>(
        ArticleText::Open(*source, std::string(kTextsContainer), n, services.report),
        std::move(services));
    window = w.get();
    view = w->view;
    program.desktop()->Insert(std::move(w));
  }

  void Run() { program.RunScript(); }
  ui::testing::ScriptedProgram& Then(std::function<void()> step) {
    return program.Then(std::move(step));
  }

  // The screen cell of text column c (1-based) of view row y, at the present scroll offset.
  ui::Point Cell(int column, int y) const {
    return view->MakeGlobal({column - 1 - view->delta().x, y});
  }
  std::uint8_t AttrAt(int column, int y) const {
    const ui::Point at = Cell(column, y);
    return screen.CellAt(at.x, at.y).attr;
  }
  // The attributes of text columns first..last of view row y.
  std::vector<std::uint8_t> Attrs(int first, int last, int y) const {
    std::vector<std::uint8_t> out;
    for (int c = first; c <= last; ++c) out.push_back(AttrAt(c, y));
    return out;
  }
  // The whole screen as UTF-8, for looking for the text of a box.
  std::string ScreenText() const { return screen.Dump(); }

  // A drag with the right button from text column `from` to the mouse on column `to` (both on
  // view row y), released there.
  void RightDrag(int from, int to, int y, int to_row = -1) {
    const ui::Point a = Cell(from, y);
    const ui::Point b = Cell(to, to_row < 0 ? y : to_row);
    screen.Press(a.x, a.y, ui::kButtonRight);
    screen.Auto(b.x, b.y, ui::kButtonRight);
    screen.Release(b.x, b.y);
  }

  std::vector<std::string> Stored(ArticleNo n) {
    return model::LoadText(n, texts.get(), store_file).value_or(std::vector<std::string>{});
  }
  void Sql(const std::string& sql) {
    ASSERT_EQ(tables::testing::Sql(dir.File("morvalen.db"), sql), 0) << sql;
  }
  std::string SqlValue(const std::string& sql) {
    return tables::testing::SqlValue(dir.File("morvalen.db"), sql);
  }
  // How many "infto" rows say that `referring` refers to `target`.
  std::string References(ArticleNo target, ArticleNo referring) {
    return SqlValue("SELECT count(*) FROM infto WHERE TargetNo = " + std::to_string(target) +
                    " AND ArticleNo = " + std::to_string(referring));
  }
  void Key(ui::KeyCode key) { screen.PushKey(key); }
  // Both go through the program's queue, as the menus' commands do; `info` must live until the
  // event has been handled.
  void Broadcast(std::uint16_t command, void* info = nullptr) {
    program.PutEvent(ui::Event::Broadcast(command, info));
  }
  void Command(std::uint16_t command, void* info = nullptr) {
    program.PutEvent(ui::Event::Command(command, info));
  }

  tables::testing::TempDir dir;
  tables::testing::Station station;
  std::unique_ptr<tables::Cursor> texts, infto, filename, numfile, carts;
  std::string store_file;
  std::unique_ptr<StoreTextSource> source;
  std::filesystem::path old_directory;

  ui::TestScreen screen{80, 25};
  ui::testing::ScriptedProgram program{screen};
  std::optional<ui::Editor> clipboard;
  ui::Window* window = nullptr;
  ArticleView* view = nullptr;

  std::uint16_t mode = 0;
  os::MappedPath editor{true, std::string(VANTARO_TEST_DATA) + "/viewer/stand_in_editor.sh", ""};
  std::vector<int> reports;
  std::vector<ArticleNo> referrers_shown;
};

}  // namespace viewer::testing
