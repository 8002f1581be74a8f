// A prepared directory for headless runs of vantaro: a database made by the table layer, resource
// files built here with the framework's own classes, a settings file, drive C inside the
// directory, and fake views that answer the program's query broadcasts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browse/commands.h"
#include "model/text_view_mode.h"
#include "model/topic_files.h"
#include "mover/commands.h"
#include "platform/streams/cp866.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_list_maker.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/screen/test_screen.h"
#include "shell/desktop_picture.h"
#include "shell/hint_status_line.h"
#include "shell/registrations.h"
#include "shell/shell_application.h"
#include "tables/create_database.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "viewer/commands.h"
#include "widgets/program_menu_bar.h"

namespace shell::testing {

using namespace streams::literals;
using App = ui::testing::Scripted<ShellApplication>;

// The program's registry, filled once per test process.
inline const streams::TypeRegistry& Registry() {
  // The lambda runs once and its registry is never deleted, so the pointer that Options() hands to
  // each application stays valid until the process ends. EXPECT is used because ASSERT needs a
  // function returning void; after a failed registration the partly filled registry is still
  // returned.
  static streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry;
    streams::Status status = RegisterProgramTypes(*r);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return r;
  }();
  return *registry;
}

// A view that answers one query broadcast and records the other commands and broadcasts it gets.
class Answerer : public ui::View {
 public:
  // Broadcasts are added to the mask the view already has; without that bit the queries would not
  // reach HandleEvent.
  explicit Answerer(std::uint16_t query) : View(ui::Rect(0, 0, 1, 1)), query_(query) {
    SetEventMask(event_mask() | ui::kEvBroadcast);
  }
  void HandleEvent(ui::Event& event) override {
    // Clearing the event is the answer: the sender finds it handled. The return comes before the
    // recording, so `received` never holds the view's own query.
    if (event.what == ui::kEvBroadcast && event.message.command == query_) {
      ClearEvent(event);
      return;
    }
    // The other queries are left uncleared and unrecorded, so that another view can still answer
    // them.
    if (event.what == ui::kEvBroadcast && IsQuery(event.message.command)) return;
    // Numbers below 100 are dropped. A recorded event is not cleared and goes on to other views.
    if ((event.what == ui::kEvCommand || event.what == ui::kEvBroadcast) &&
        event.message.command >= 100) {
      received.emplace_back(event.what, event.message.command);
    }
  }
  // Kind and number must both match: command 107 that came as a broadcast does not count as
  // kEvCommand 107.
  bool Got(std::uint16_t what, std::uint16_t command) const {
    for (const auto& r : received) {
      if (r.first == what && r.second == command) return true;
    }
    return false;
  }
  // Pairs of event kind and command number in order of arrival, duplicates kept.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> received;

 private:
  static bool IsQuery(std::uint16_t command) {
    return command == viewer::article_cm::kQueryArticleView || command == mover::mover_cm::kQuery ||
           command == browse::kCmCardListQuery;
  }

  std::uint16_t query_;
};

// The same six numbers, in the same order, as the items WriteStrings puts into "PopRefer"; change
// the two together.
inline constexpr std::uint16_t kPopReferCommands[] = {1052, 1053, 1054, 107, 3094, 4023};

// The constructor makes the directory, SetUp fills it, and a test alters the files before it
// starts an application from MakeApp(). VANTARO_DRIVE_C belongs to the whole process, so two of
// these fixtures must not be alive at once.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantaro-shell-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    drive_c_ = dir_ / "c";
    std::filesystem::create_directories(drive_c_);
    ::setenv("VANTARO_DRIVE_C", drive_c_.c_str(), 1);
    // Two bytes a cell, character then attribute, which relies on an even size. The letter is the
    // cell number modulo 26: cell 0 is 'A', and cell 80, which starts the second row, is 'C' (80 %
    // 26 = 2), so a picture shifted by a row shows.
    for (std::size_t i = 0; i < picture_.size(); i += 2) {
      picture_[i] = static_cast<std::uint8_t>('A' + (i / 2) % 26);
      picture_[i + 1] = 0x1E;
    }
  }
  ~ShellTest() override {
    ::unsetenv("VANTARO_DRIVE_C");
    // The overload with an error code does not throw, which a destructor must not do; a directory
    // that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Everything a normal start needs.
  void SetUp() override {
    std::string detail;
    ASSERT_EQ(tables::CreateDatabase(dir_.string(), &detail), tables::code::kOk) << detail;
    // An ASSERT that fails inside a writer leaves just that writer, but gtest sees the fatal
    // failure after SetUp and skips the test body.
    WriteStrings(DefaultStrings());
    WriteMenu();
    // Eight lines ended by CR LF: six numbers and two empty texts. The eighth is the texts path.
    WriteFile("morvalen.env", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\n\r\n");
  }

  // No two texts are alike, so a hint on the screen tells which number was looked up. From 315 to
  // 320 the texts name 34, 35, 32, 33, 36 and 37, not a rising sequence.
  static std::vector<std::pair<int, std::string>> DefaultStrings() {
    return {{101, "Opening the tables"},
            {205, "No help file"},
            {207, "Really switch?"},
            {208, "Out of memory"},
            {300, "Hint of context 3"},
            {315, "Hint 34"},
            {316, "Hint 35"},
            {317, "Hint 32"},
            {318, "Hint 33"},
            {319, "Hint 36"},
            {320, "Hint 37"}};
  }

  static std::unique_ptr<ui::Menu> MenuOf(
      std::vector<std::pair<std::string, std::uint16_t>> items) {
    std::vector<ui::MenuItem> list;
    for (auto& [name, command] : items) list.push_back(ui::MenuItem::Command(name, command));
    return std::make_unique<ui::Menu>(std::move(list));
  }

  // "Morvalen.stl": the strings, the status line with hints and the three pop-up menus (those
  // named in `leave_out` are not written).
  void WriteStrings(const std::vector<std::pair<int, std::string>>& strings,
                    std::vector<std::string_view> leave_out = {}) {
    streams::Status status;
    auto file = streams::ResourceFile::CreateFile((dir_ / "Morvalen.stl").string(), &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    // The maker collects the strings in memory; they go into the file together, as the one
    // resource "Strings".
    streams::StringListMaker maker;
    for (const auto& [number, text] : strings) ASSERT_TRUE(maker.Put(number, text).ok());
    ASSERT_TRUE(file->Put("Strings", maker).ok());

    ui::StatusDef def;
    def.items = {{"~Alt-X~ Exit", ui::kKeyAltX, ui::kCmQuit},
                 {"~F1~ Help", ui::kKeyF1, ui::kCmHelp},
                 {"~F10~ Menu", ui::kKeyF10, ui::kCmMenu}};
    HintStatusLine line(ui::Rect(0, 24, 80, 25), {def});
    ASSERT_TRUE(file->Put("StatusLine", line).ok());

    // The ASSERT in here leaves the lambda alone, so a failed menu does not stop the next. Keys in
    // `leave_out` must match exactly, case included.
    auto put_popup = [&](std::string_view key, std::unique_ptr<ui::Menu> menu) {
      for (std::string_view skip : leave_out) {
        if (skip == key) return;
      }
      ui::MenuPopup popup(ui::Rect(10, 4, 30, 12), std::move(menu));
      ASSERT_TRUE(file->Put(key, popup).ok());
    };
    put_popup("Window", MenuOf({{"~T~ile", ui::kCmTile}, {"~Q~uit", ui::kCmQuit}}));
    put_popup("PopConfig", MenuOf({{"~E~ditor", 4020}, {"~W~orking", 176}}));
    put_popup("PopRefer", MenuOf({{"~N~ormal", 1052},
                                  {"~C~onfirm", 1053},
                                  {"~A~lternate", 1054},
                                  {"~M~ode", 107},
                                  {"~S~end", 3094},
                                  {"~R~efer", 4023}}));
    ASSERT_TRUE(file->Close().ok());
  }

  // "Morvalen.mnu" with a menu bar of type 741 whose first item is `first`.
  void WriteMenu(std::string first = "~F~ile") {
    streams::Status status;
    auto file = streams::ResourceFile::CreateFile((dir_ / "Morvalen.mnu").string(), &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    std::vector<ui::MenuItem> top;
    top.push_back(ui::MenuItem::Sub(first, MenuOf({{"~A~bout", 4015}, {"E~x~it", ui::kCmQuit}})));
    // Menu texts are held in CP866, hence the _cp literals; the ASCII ones are the same bytes in
    // both encodings. Commands 10000 and 10001 stand for topics 0 and 1.
    top.push_back(ui::MenuItem::Sub(
        "~T~opics", MenuOf({{std::string("~О~дин"_cp), 10000}, {std::string("~Д~ва"_cp), 10001}})));
    widgets::ProgramMenuBar bar(ui::Rect(0, 0, 80, 1), std::make_unique<ui::Menu>(std::move(top)));
    ASSERT_TRUE(file->Put("Menu", bar).ok());
    ASSERT_TRUE(file->Close().ok());
  }

  // An existing file is replaced. The temporary stream closes at the end of the statement, so the
  // bytes are written out before the caller goes on.
  void WriteFile(std::string_view name, std::string_view bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ShellOptions Options() {
    ShellOptions options;
    options.directory = dir_;
    options.registry = &Registry();
    return options;
  }

  // The application draws on the fixture's own screen_, so it must be destroyed before the
  // fixture; a local variable of the test body is.
  std::unique_ptr<App> MakeApp() { return std::make_unique<App>(screen_, picture_, Options()); }

  // The row that shows `utf8`, or -1.
  int RowWith(std::string_view utf8) const {
    // Rows are searched from the top and the first match wins. A text wrapped over two rows is not
    // found.
    for (int y = 0; y < screen_.Rows(); ++y) {
      if (screen_.Text(y).find(utf8) != std::string::npos) return y;
    }
    return -1;
  }
  bool Shows(std::string_view utf8) const { return RowWith(utf8) >= 0; }

  std::filesystem::path dir_;
  std::filesystem::path drive_c_;
  PictureBuffer picture_;
  ui::TestScreen screen_{80, 25};
};

}  // namespace shell::testing
