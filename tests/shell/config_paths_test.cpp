// The configuration path dialogs (commands 4020 and 176) on files under the mapped drive C.
#include "shell/config_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/shell/shell_fixture.h"

namespace shell::testing {
namespace {

// The tests judge a dialog mostly by the files it leaves, after RunDialog has returned and the
// program is gone. Files that must exist beforehand are therefore written before the call.
class ConfigPathsTest : public ShellTest {
 protected:
  // Runs the dialog of `command` and lets `in_dialog` look at it and type.
  void RunDialog(std::uint16_t command, std::function<void()> in_dialog) {
    auto app = MakeApp();
    ASSERT_TRUE(app->Start()) << app->exit_message();
    app->Then([&] { screen_.PushKey(ui::kKeyEnter); });  // the About dialog
    app->Then([&] { app->PutEvent(ui::Event::Command(command)); });
    app->Then(in_dialog);
    // An empty last step: the keys pushed by `in_dialog` get their turn before it, so the dialog
    // has acted on them when the script ends.
    app->Then([&] {});
    app->RunScript();
  }
};

TEST_F(ConfigPathsTest, WithoutWorkingCfgTheDialogShowsCAndCancelLeavesAnEmptyFile) {
  RunDialog(cm::kWorkingDirectory, [&] {
    EXPECT_TRUE(Shows("Рабочая директория...")) << screen_.Dump();
    EXPECT_TRUE(Shows("Введите путь :")) << screen_.Dump();
    EXPECT_TRUE(Shows("C:\\")) << screen_.Dump();
    screen_.PushKey(ui::kKeyEsc);
  });
  // The file is made when the dialog reads it, not when a text is saved, so Esc leaves it behind.
  // The "C:\" shown is a default that is not written.
  ASSERT_TRUE(std::filesystem::exists(drive_c_ / "Working.cfg"));
  EXPECT_EQ(ReadFile(drive_c_ / "Working.cfg"), "");
}

TEST_F(ConfigPathsTest, OkWithATextRewritesTheFileWithThatOneLine) {
  std::filesystem::create_directories(drive_c_);
  // Saving replaces the whole file, so the second line does not survive.
  WriteFile("c/Morvalen.cfg", "/usr/bin/old\r\nsecond line\r\n");
  RunDialog(cm::kEditorPath, [&] {
    EXPECT_TRUE(Shows("Редактор...")) << screen_.Dump();
    EXPECT_TRUE(Shows("/usr/bin/old")) << screen_.Dump();
    screen_.PushText("/usr/bin/vi\n");  // replaces the selected text
  });
  EXPECT_EQ(ReadFile(drive_c_ / "Morvalen.cfg"), "/usr/bin/vi\r\n");
}

TEST_F(ConfigPathsTest, AnEmptyTextIsNotSavedAndAnEmptyFileShowsAnEmptyLine) {
  std::filesystem::create_directories(drive_c_);
  WriteFile("c/Working.cfg", "");
  RunDialog(cm::kWorkingDirectory, [&] {
    EXPECT_FALSE(Shows("C:\\")) << screen_.Dump();
    screen_.PushKey(ui::kKeyEnter);
  });
  EXPECT_EQ(ReadFile(drive_c_ / "Working.cfg"), "");
}

TEST_F(ConfigPathsTest, The71stCharacterIsKeptAndThe72ndRefused) {
  const std::string typed(72, 'x');
  // 72 characters are typed and 71 arrive in the file, followed by the line end: the last one is
  // refused without disturbing the rest.
  RunDialog(cm::kEditorPath, [&] { screen_.PushText(typed + "\n"); });
  EXPECT_EQ(ReadFile(drive_c_ / "Morvalen.cfg"), std::string(71, 'x') + "\r\n");
}

TEST_F(ConfigPathsTest, AFileThatCannotBeCreatedIsReportedWithItsPathAndTheProgramGoesOn) {
  // Drive C names a regular file: nothing can be created below it.
  WriteFile("not-a-directory", "x");
  ::setenv("VANTARO_DRIVE_C", (dir_ / "not-a-directory").c_str(), 1);
  RunDialog(cm::kWorkingDirectory, [&] {
    EXPECT_TRUE(Shows("Error")) << screen_.Dump();
    EXPECT_TRUE(Shows("not-a-directory")) << screen_.Dump();
    EXPECT_FALSE(Shows("Рабочая директория...")) << screen_.Dump();
    screen_.PushKey(ui::kKeyEnter);
  });
  // The failed attempt must leave the regular file that stands in the way as it was.
  EXPECT_EQ(ReadFile(dir_ / "not-a-directory"), "x");
}

TEST_F(ConfigPathsTest, ReadingAndWritingWithoutTheDialog) {
  // The first call makes the file and reports `created`; the later one finds what WriteConfig
  // stored. Neither needs a running program.
  ConfigRead first = ReadOrCreateConfig(WorkingDirectoryFile());
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.text, "C:\\");
  EXPECT_EQ(WriteConfig(WorkingDirectoryFile(), "D:\\WORK\\"), "");
  ConfigRead second = ReadOrCreateConfig(WorkingDirectoryFile());
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.text, "D:\\WORK\\");
  // Found under another letter case, as the program's files are.
  std::filesystem::rename(drive_c_ / "Working.cfg", drive_c_ / "WORKING.CFG");
  // Only WORKING.CFG exists now. A lookup by exact case would miss it, create a new file and give
  // "C:\" in place of the saved path.
  EXPECT_EQ(ReadOrCreateConfig(WorkingDirectoryFile()).text, "D:\\WORK\\");
}

}  // namespace
}  // namespace shell::testing
