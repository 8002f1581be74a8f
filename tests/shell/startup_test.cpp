// Start-up of vantaro on prepared directories: the order of the steps, what each failure shows
// and the exit code it ends with, and the About dialog as the first thing shown.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <string>

#include "common/engine_settings_file.h"
#include "platform/ui/desktop.h"
#include "platform/ui/editor_window.h"
#include "shell/error_report.h"
#include "shell/exit_codes.h"
#include "tables/engine.h"
#include "tables/result_codes.h"
#include "tests/shell/shell_fixture.h"

namespace shell::testing {
namespace {

// Must run before an application opens the database. A missing table makes the DROP fail, and with
// it the test; the connection is closed so that it holds nothing when the program starts.
void DropTable(const std::filesystem::path& dir, const std::string& table) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "morvalen.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, ("DROP TABLE " + table).c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

using StartupTest = ShellTest;

TEST_F(StartupTest, AboutDialogIsTheFirstThingShownOverTheDesktopPicture) {
  auto app = MakeApp();
  ASSERT_TRUE(app->Start()) << app->exit_message();
  // Expectations in a step that never runs would pass unnoticed; `checked` proves that the step
  // ran to its end.
  bool checked = false;
  app->Then([&] {
    const int title_row = RowWith("About");
    // In a step, ASSERT leaves just the lambda. `checked` then stays false and fails the test
    // below.
    ASSERT_GE(title_row, 0) << screen_.Dump();
    // 50 x 13 centred on 80 x 25: columns 15..64, rows 6..18.
    EXPECT_EQ(title_row, 6);
    EXPECT_TRUE(Shows("Version 1.0")) << screen_.Dump();
    // Left of the dialog the picture shows: row 1 of the screen is the picture's row 0.
    EXPECT_EQ(screen_.CellAt(0, 1), (ui::Cell{'A', 0x1E}));
    // Screen row 10 is picture row 9, so this is cell 9 * 80 + 5 = 725, byte 1450, and 725 % 26 =
    // 23 gives 'X'. Column 5 lies left of the dialog, which begins at 15.
    EXPECT_EQ(screen_.CellAt(5, 10), (ui::Cell{picture_[(9 * 80 + 5) * 2], 0x1E}));
    checked = true;
    screen_.PushKey(ui::kKeyEnter);
  });
  app->Then([&] { EXPECT_FALSE(Shows("About")); });
  app->RunScript();
  EXPECT_TRUE(checked);
  EXPECT_EQ(app->exit_code(), kExitNormal);
}

TEST_F(StartupTest, AStartOpensTheFiveTablesAndKeepsTheTextsPath) {
  // Replaces the settings from SetUp; the eighth line carries the path, with a single backslash in
  // the file.
  WriteFile("morvalen.env", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\nD:\\TEXTS\r\n");
  auto app = MakeApp();
  ASSERT_TRUE(app->Start()) << app->exit_message();
  for (Table t : {Table::kCarts, Table::kTexts, Table::kInfto, Table::kFilename, Table::kNumfile}) {
    // Starts at -1 so that a call which leaves the count untouched cannot pass for an empty table.
    std::int32_t count = -1;
    EXPECT_EQ(app->cursor(t).RecordCount(&count), tables::code::kOk);
    EXPECT_EQ(count, 0);
  }
  // The path is kept as written, not turned into a directory of the host.
  EXPECT_EQ(app->state().texts_path, "D:\\TEXTS");
  EXPECT_EQ(app->desktop()->help_ctx(), kDesktopHelpCtx);
  EXPECT_FALSE(app->engine()->is_network());
  // The clipboard: a hidden editor window over the desktop whose editor is the framework's.
  auto* clipboard = dynamic_cast<ui::EditorWindow*>(app->state().clipboard_window);
  ASSERT_NE(clipboard, nullptr);
  EXPECT_FALSE(clipboard->GetState(ui::kSfVisible));
  EXPECT_EQ(clipboard->help_ctx(), kClipboardHelpCtx);
  EXPECT_EQ(ui::Editor::clipboard(), clipboard->editor());
  // Editor::clipboard() is static and outlives the application; left set, it would point at a
  // destroyed editor when the next test of this process starts.
  app.reset();
  EXPECT_EQ(ui::Editor::clipboard(), nullptr);
}

// `damage` runs after SetUp has made a complete directory and before the application exists, so
// each case differs from a normal start in one thing.
struct FailureCase {
  // Also the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<void(ShellTest&, const std::filesystem::path&)> damage;
  int exit_code;
  tables::ResultCode box_code;  // 0: no error box
};

// The parameter is an index into kFailures. The range below takes its size from the array, so a
// new case needs just a new entry.
class StartupFailureTest : public ShellTest, public ::testing::WithParamInterface<int> {};

void Drop(const char* table, ShellTest&, const std::filesystem::path& dir) {
  DropTable(dir, table);
}

// Several failures end with kExitNormal, so the exit code alone does not tell a failed start from
// a good one; the test also checks Start()'s result and the message.
const FailureCase kFailures[] = {
    {"NoCartsTable", [](ShellTest& t, auto& d) { Drop("carts", t, d); }, kExitCartsFailed,
     tables::code::kTableNotFound},
    {"NoTextsTable", [](ShellTest& t, auto& d) { Drop("texts", t, d); }, kExitTextsFailed,
     tables::code::kTableNotFound},
    {"NoInftoTable", [](ShellTest& t, auto& d) { Drop("infto", t, d); }, kExitNormal,
     tables::code::kTableNotFound},
    {"NoNumfileTable", [](ShellTest& t, auto& d) { Drop("numfile", t, d); }, kExitNormal,
     tables::code::kTableNotFound},
    {"NoDatabase", [](ShellTest&, auto& d) { std::filesystem::remove(d / "morvalen.db"); },
     kExitNormal, tables::code::kDatabaseNotFound},
    {"EngineRefusesItsSettings",
     [](ShellTest&, auto& d) {
       // 4 is a number, so reading the file succeeds and it is the engine that refuses the value,
       // with its box.
       std::ofstream(d / "morvalen.env") << "0\r\n4\r\n0\r\n0\r\n0\r\n0\r\n\r\n\r\n";
     },
     kExitNormal, tables::code::kBadBufferSize},
    {"SettingsLineTwoIsNotANumber",
     [](ShellTest&, auto& d) {
       // Here reading the file itself fails, so no engine error box is expected.
       std::ofstream(d / "morvalen.env") << "0\r\nlots\r\n0\r\n0\r\n0\r\n0\r\n\r\n\r\n";
     },
     common::kMalformedNumberExit, 0},
    {"NoResourceFile", [](ShellTest&, auto& d) { std::filesystem::remove(d / "Morvalen.stl"); },
     kExitNoResources, 0},
};

TEST_P(StartupFailureTest, EndsWithItsExitCodeAfterTheEngineErrorBox) {
  const FailureCase& c = kFailures[GetParam()];
  SCOPED_TRACE(c.name);
  c.damage(*this, dir_);
  auto app = MakeApp();
  int boxes = 0;
  // The box is shown inside Start(), so the step that answers it has to be queued before that
  // call.
  if (c.box_code != 0) {
    const std::string text = tables::ErrorReportText(c.box_code);
    // `text` is copied because it goes out of scope before Start() runs the step; a reference
    // would dangle.
    app->Then([&, text] {
      // The box holds the engine's text (possibly wrapped: look for its start).
      EXPECT_TRUE(Shows(text.substr(0, 15))) << screen_.Dump();
      EXPECT_TRUE(Shows("Error")) << screen_.Dump();
      EXPECT_TRUE(Shows("Cancel")) << screen_.Dump();
      ++boxes;
      screen_.PushKey(ui::kKeyEnter);
    });
  }
  EXPECT_FALSE(app->Start());
  EXPECT_EQ(app->exit_code(), c.exit_code);
  EXPECT_FALSE(app->exit_message().empty());
  // One step is queued for a case with a box, so 0 there means that Start() returned without
  // showing it.
  EXPECT_EQ(boxes, c.box_code != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFailureTest,
                         ::testing::Range(0, static_cast<int>(std::size(kFailures))),
                         [](const auto& info) { return kFailures[info.param].name; });

TEST_F(StartupTest, AResourceFileWithoutStringsEndsTheStartWithAMessage) {
  streams::Status status;
  // A valid resource file with no entries takes the place of the one from SetUp.
  auto file = streams::ResourceFile::CreateFile((dir_ / "Morvalen.stl").string(), &status);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Close().ok());
  auto app = MakeApp();
  EXPECT_FALSE(app->Start());
  EXPECT_EQ(app->exit_code(), kExitNoResources);
  // The exit code is the same as for a missing file, so the message has to name what was not
  // found.
  EXPECT_NE(app->exit_message().find("Strings"), std::string::npos) << app->exit_message();
}

TEST_F(StartupTest, ASecondLocalStartOnTheSameDirectoryFailsAndLeavesTheFirstUnharmed) {
  // Declared in the order of dependence: the cursor is destroyed first, then the database, then
  // the engine. They keep the directory in use while the application tries to start.
  std::unique_ptr<tables::Engine> engine;
  ASSERT_EQ(tables::Engine::Open(common::EngineSettings{}, &engine), tables::code::kOk);
  std::unique_ptr<tables::Database> first;
  ASSERT_EQ(tables::Database::Open(*engine, dir_.string(), &first), tables::code::kOk);
  std::unique_ptr<tables::Cursor> carts;
  ASSERT_EQ(first->OpenCursor("carts", &carts), tables::code::kOk);

  auto app = MakeApp();
  bool boxed = false;
  app->Then([&] {
    boxed = Shows(tables::ErrorReportText(tables::code::kDatabaseInUse).substr(0, 15));
    screen_.PushKey(ui::kKeyEnter);
  });
  EXPECT_FALSE(app->Start());
  EXPECT_TRUE(boxed) << screen_.Dump();
  EXPECT_EQ(app->exit_code(), kExitNormal);
  // The failed application is destroyed before the first station writes, so its clean-up is
  // covered by the check too.
  app.reset();

  carts->record().Clear();
  ASSERT_EQ(carts->record().PutInt16(1, 1), tables::code::kOk);
  ASSERT_EQ(carts->record().PutInt32(2, 7), tables::code::kOk);
  EXPECT_EQ(carts->Append(), tables::code::kOk);
  std::int32_t count = 0;
  EXPECT_EQ(carts->RecordCount(&count), tables::code::kOk);
  EXPECT_EQ(count, 1);
}

TEST_F(StartupTest, WithoutMorvalenMnuTheMenuBarHasTheOneItemEmpty) {
  // Unlike Morvalen.stl, this file may be missing: the start still succeeds.
  std::filesystem::remove(dir_ / "Morvalen.mnu");
  auto app = MakeApp();
  ASSERT_TRUE(app->Start());
  app->Then([&] {
    EXPECT_EQ(screen_.Text(0).substr(0, 8), "  Empty ") << screen_.Text(0);
    // Enter closes the About dialog.
    screen_.PushKey(ui::kKeyEnter);
  });
  app->RunScript();
}

TEST_F(StartupTest, TheFreeMemoryViewTakesTheLastRowsRightmostNineColumns) {
  auto app = MakeApp();
  ASSERT_TRUE(app->Start());
  ASSERT_NE(app->free_memory_view(), nullptr);
  // 80 - 9 = 71, and the right and bottom edges are exclusive: columns 71 to 79 of row 24.
  EXPECT_EQ(app->free_memory_view()->GetBounds(), ui::Rect(71, 24, 80, 25));
}

}  // namespace
}  // namespace shell::testing
