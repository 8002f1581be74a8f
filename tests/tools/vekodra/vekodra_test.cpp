// The menu builder: which items it rewrites from NameCol.col, what it keeps, and the files it
// leaves behind when something is wrong.
#include "tools/vekodra/vekodra.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/streams/file_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "widgets/program_menu_bar.h"

namespace vekodra {
namespace {

// The menu as lines "name command" with submenus indented, for comparing trees.
void Describe(const ui::Menu& menu, const std::string& indent, std::vector<std::string>* out) {
  // A submenu's lines have no closing mark; the two extra spaces of indentation alone show where
  // it ends.
  for (const ui::MenuItem& item : menu.items) {
    if (item.IsSeparator()) {
      out->push_back(indent + "--");
    } else if (item.IsSubmenu()) {
      out->push_back(indent + item.name + " {");
      // A submenu item without a menu gives just its heading line.
      if (item.submenu != nullptr) Describe(*item.submenu, indent + "  ", out);
    } else {
      out->push_back(indent + item.name + " " + std::to_string(item.command));
    }
  }
}
std::vector<std::string> Describe(const ui::Menu& menu) {
  std::vector<std::string> out;
  Describe(menu, "", &out);
  return out;
}

// Wraps the items in the owned menu that a submenu item or a menu bar takes; the vector is moved
// in, so the caller's is used up.
std::unique_ptr<ui::Menu> Menu(std::vector<ui::MenuItem> items) {
  return std::make_unique<ui::Menu>(std::move(items));
}

// A topic's command is 10000 plus its place in the name list. Commands outside the topics, such as
// Exit, stay where they are, and the stray 10007 stays because it is in a later menu than the
// first one with topics.
TEST(Vekodra, ReplacesTheTopicItemsOfTheFirstMenuHoldingThemAndKeepsTheRest) {
  std::vector<ui::MenuItem> topics;
  topics.push_back(ui::MenuItem::Command("~O~ld one", 10000));
  topics.push_back(ui::MenuItem::Command("~O~ld two", 10001));
  topics.push_back(ui::MenuItem::Separator());
  topics.push_back(ui::MenuItem::Command("E~x~it", 1, 0x2D00));
  std::vector<ui::MenuItem> other;
  other.push_back(ui::MenuItem::Command("~S~tray topic", 10007));
  std::vector<ui::MenuItem> bar;
  bar.push_back(ui::MenuItem::Command("~A~bout", 4015));
  bar.push_back(ui::MenuItem::Sub("~T~opics", Menu(std::move(topics))));
  bar.push_back(ui::MenuItem::Sub("~M~ore", Menu(std::move(other))));
  ui::Menu menu(std::move(bar));

  // The empty second name makes no item but still uses up its number, so the third name gets 10002
  // and not 10001.
  RebuildTopicItems(menu, {"~F~irst", "", "~T~hird"});
  EXPECT_EQ(Describe(menu), (std::vector<std::string>{
                                "~A~bout 4015", "~T~opics {", "  ~F~irst 10000", "  ~T~hird 10002",
                                "  --", "  E~x~it 1", "~M~ore {", "  ~S~tray topic 10007"}));
}

TEST(Vekodra, AMenuWithoutTopicItemsGetsATopicsSubmenuFirst) {
  std::vector<ui::MenuItem> bar;
  bar.push_back(ui::MenuItem::Command("~Q~uit", 1));
  ui::Menu menu(std::move(bar));
  RebuildTopicItems(menu, {"~A~"});
  const std::vector<std::string> lines = Describe(menu);
  // Stops before the indexing below if the count is off. The three lines are the new submenu's
  // heading, its one topic and the old Quit item, now after it.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "  ~A~ 10000");
  EXPECT_EQ(lines[2], "~Q~uit 1");
}

// Gives each test its own directory, where NameCol.col is the tool's input and Morvalen.mnu the
// file it rebuilds.
class VekodraFileTest : public ::testing::Test {
 protected:
  VekodraFileTest() {
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in
    // them.
    std::string pattern = (std::filesystem::temp_directory_path() / "vekodra-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~VekodraFileTest() override { std::filesystem::remove_all(dir_); }

  void WriteNames(const std::vector<std::string>& names) {
    streams::StringCollection collection;
    // The topic files keep their order: entries are appended, not sorted in.
    for (const std::string& n : names) collection.AppendLoaded(std::string(n));
    streams::FileStream out((dir_ / "NameCol.col").string(), streams::FileMode::kCreate);
    out.WriteObject(collection);
    ASSERT_TRUE(out.Close().ok());
  }
  // Returns null when the file cannot be opened, with the reason left in status for the caller's
  // message. The registry has to know the program's menu bar type before the stored object can be
  // read.
  std::unique_ptr<ui::MenuBar> ReadBar(streams::Status* status) {
    streams::TypeRegistry registry;
    (void)widgets::RegisterProgramMenuBar(registry);
    auto file = streams::ResourceFile::OpenFile((dir_ / "Morvalen.mnu").string(),
                                                streams::FileMode::kRead, status);
    if (file == nullptr) return nullptr;
    file->set_registry(registry);
    return file->GetAs<ui::MenuBar>("Menu", status);
  }
  std::filesystem::path dir_;
};

TEST_F(VekodraFileTest, RebuildsMorvalenMnuAndKeepsItsOtherResourcesAndType741) {
  WriteNames({"~О~дин", "~Д~ва"});
  {
    // The menu file is closed within this block, before the tool opens the same path.
    streams::Status status;
    auto file = streams::ResourceFile::CreateFile((dir_ / "Morvalen.mnu").string(), &status);
    std::vector<ui::MenuItem> items;
    items.push_back(ui::MenuItem::Command("~T~opic", 10000));
    widgets::ProgramMenuBar bar(ui::Rect(0, 0, 80, 1), Menu(std::move(items)));
    ASSERT_TRUE(file->Put("Menu", bar).ok());
    // The literal is split because a, b and c are hex digits and would otherwise join the \x12
    // escape. The length 5 counts two bytes and three letters.
    ASSERT_TRUE(file->PutRaw("Other", std::string("\x34\x12"
                                                  "abc",
                                                  5))
                    .ok());
    ASSERT_TRUE(file->Close().ok());
  }
  std::string out, err;
  const std::string dir = dir_.string();
  // The first argument stands for the program's name, the second is the directory to work in; the
  // named string keeps the c_str() pointer valid during the call.
  const char* args[] = {"vekodra", dir.c_str()};
  ASSERT_EQ(RunVekodra(2, args, &out, &err), 0) << err;

  streams::Status status;
  std::unique_ptr<ui::MenuBar> bar = ReadBar(&status);
  ASSERT_NE(bar, nullptr) << status.ToString();
  EXPECT_EQ(bar->TypeId(), widgets::ProgramMenuBar::kTypeId);
  // One old topic has become two, placed directly in the bar where the old one was, with no
  // submenu added.
  EXPECT_EQ(Describe(*bar->menu()).size(), 2u);
  EXPECT_EQ(bar->menu()->items[1].command, 10001);
  auto file = streams::ResourceFile::OpenFile((dir_ / "Morvalen.mnu").string(),
                                              streams::FileMode::kRead, &status);
  std::string raw;
  ASSERT_TRUE(file->ReadRaw("Other", &raw).ok());
  EXPECT_EQ(raw, std::string("\x34\x12"
                             "abc",
                             5));
}

// Without names the tool returns 1, names the file it lacks and creates no menu. Once the names
// exist, the same call succeeds with no menu file to start from and makes a new one.
TEST_F(VekodraFileTest, WithoutNameColItFailsAndLeavesTheMenuAlone) {
  std::string out, err;
  const std::string dir = dir_.string();
  const char* args[] = {"vekodra", dir.c_str()};
  EXPECT_EQ(RunVekodra(2, args, &out, &err), 1);
  EXPECT_NE(err.find("NameCol.col"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Morvalen.mnu"));

  WriteNames({"~A~"});
  EXPECT_EQ(RunVekodra(2, args, &out, &err), 0) << err;
  streams::Status status;
  EXPECT_NE(ReadBar(&status), nullptr) << status.ToString();
}

TEST_F(VekodraFileTest, ADamagedMenuFileIsReportedAndKept) {
  WriteNames({"~A~"});
  // The temporary stream is destroyed at the end of this statement, so the five bytes are on disk
  // before the tool runs.
  std::ofstream(dir_ / "Morvalen.mnu", std::ios::binary) << "FBPR\x01";
  std::string out, err;
  const std::string dir = dir_.string();
  const char* args[] = {"vekodra", dir.c_str()};
  EXPECT_EQ(RunVekodra(2, args, &out, &err), 1);
  std::ifstream in(dir_ / "Morvalen.mnu", std::ios::binary);
  // Comparing the whole content shows that the failed run neither replaced nor cut short the file
  // it could not read.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "FBPR\x01");
}

}  // namespace
}  // namespace vekodra
