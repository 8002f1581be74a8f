/*
 * Checks the stored forms of menu trees and status-line definitions, and how a menu finds a
 * shortcut key, without opening a screen. The fixture tests read stored bytes, compare the fields,
 * then write the result back and demand identical bytes. The damage tests feed shortened, altered
 * or too deeply nested bytes and look at the stream's status, which is where the readers report
 * errors.
 */
#include <gtest/gtest.h>

#include "platform/streams/memory_stream.h"
#include "platform/ui/menu.h"
#include "tests/platform/ui/controls/fixture.h"

namespace ui {
namespace {

constexpr std::size_t kViewFields = 2 + 22;  // type id and the view's own fields

TEST(StoredMenu, ReadsTheMenuTreeOfTheFixtureAndWritesTheSameBytes) {
  std::string bytes = testing::ReadFixture("menu-bar");
  // ReadMenu starts at the menu itself, so the first 24 bytes of the record are dropped; the
  // comparison after writing drops the same 24.
  streams::MemoryStream in(bytes.substr(kViewFields));
  std::unique_ptr<Menu> menu = ReadMenu(in);
  ASSERT_TRUE(in.ok()) << in.status().ToString();
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_EQ(menu->items.size(), 3u);
  const MenuItem& a = menu->items[0];
  EXPECT_EQ(a.name, "~A~");
  EXPECT_EQ(a.command, 1001);
  EXPECT_EQ(a.key_code, kKeyF2);
  EXPECT_EQ(a.help_ctx, 11);
  EXPECT_EQ(a.param, "F2");
  EXPECT_TRUE(menu->items[1].IsSeparator());
  const MenuItem& b = menu->items[2];
  ASSERT_TRUE(b.IsSubmenu());
  ASSERT_EQ(b.submenu->items.size(), 1u);
  EXPECT_EQ(b.submenu->items[0].name, "~C~");
  EXPECT_EQ(b.submenu->items[0].command, 1002);

  streams::MemoryStream out;
  WriteMenu(out, *menu);
  EXPECT_EQ(out.data(), bytes.substr(kViewFields));
}

TEST(StoredMenu, DamagedBytesFailTheStreamWithoutCrashing) {
  std::string body = testing::ReadFixture("menu-bar").substr(kViewFields);
  // Tries each proper prefix, from no bytes at all to one byte short. The full length is left out
  // because it reads without error.
  for (std::size_t cut = 0; cut < body.size(); ++cut) {
    streams::MemoryStream in(body.substr(0, cut));
    (void)ReadMenu(in);
    EXPECT_FALSE(in.ok()) << "cut at " << cut;
  }
  std::string bad_token = body;
  bad_token[0] = 0x7F;
  streams::MemoryStream in(bad_token);
  (void)ReadMenu(in);
  EXPECT_EQ(in.status().code(), streams::StatusCode::kCorrupt);
}

TEST(StoredMenu, RefusesSubmenusNestedBeyondTheLimit) {
  // Each level: an item with a name and command 0, which opens a submenu.
  std::string deep;
  // The length 10 is passed because the literal holds zero bytes, which would otherwise end the
  // string after the x. No level is closed, and there are two more than kMaxMenuDepth.
  for (int i = 0; i < kMaxMenuDepth + 2; ++i) deep += std::string("\xFF\x01x\0\0\0\0\0\0\0", 10);
  streams::MemoryStream in(deep);
  (void)ReadMenu(in);
  EXPECT_EQ(in.status().code(), streams::StatusCode::kCorrupt);
}

TEST(Menu, FindsEnabledShortcutsInSubmenusToo) {
  auto sub = std::make_unique<Menu>();
  sub->items.push_back(MenuItem::Command("~O~pen", 100, kKeyF3));
  sub->items.push_back(MenuItem::Command("~S~ave", 101, kKeyF2));
  // F2 still matches this item, so the null result below comes from the disabled flag.
  sub->items.back().disabled = true;
  Menu menu;
  menu.items.push_back(MenuItem::Sub("~F~ile", std::move(sub)));
  menu.items.push_back(MenuItem::Command("E~x~it", 1, kKeyAltX));
  ASSERT_NE(menu.FindShortcut(kKeyF3), nullptr);
  EXPECT_EQ(menu.FindShortcut(kKeyF3)->command, 100);
  EXPECT_EQ(menu.FindShortcut(kKeyAltX)->command, 1);
  EXPECT_EQ(menu.FindShortcut(kKeyF2), nullptr);
  EXPECT_EQ(menu.FindShortcut(kKeyNone), nullptr);
}

TEST(StoredStatusLine, ReadsDefinitionsAndWritesTheSameBytes) {
  std::string bytes = testing::ReadFixture("status-line");
  streams::MemoryStream in(bytes.substr(kViewFields));
  std::vector<StatusDef> defs = ReadStatusDefs(in);
  ASSERT_TRUE(in.ok()) << in.status().ToString();
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].min, 0x0102);
  EXPECT_EQ(defs[0].max, 0x0304);
  ASSERT_EQ(defs[0].items.size(), 1u);
  EXPECT_EQ(defs[0].items[0].text, "~F1~ Help");
  EXPECT_EQ(defs[0].items[0].key_code, kKeyF1);
  EXPECT_EQ(defs[0].items[0].command, 9);
  streams::MemoryStream out;
  WriteStatusDefs(out, defs);
  EXPECT_EQ(out.data(), bytes.substr(kViewFields));
}

TEST(StoredStatusLine, HugeCountsInTruncatedDataStopAtTheEnd) {
  // The length is passed because the third byte is zero. Counts larger than the data must leave no
  // half-read definition in the result.
  streams::MemoryStream in(std::string("\xFF\xFF\x00\x00\xFF\xFF\xFF\xFF", 8));
  std::vector<StatusDef> defs = ReadStatusDefs(in);
  EXPECT_FALSE(in.ok());
  EXPECT_TRUE(defs.empty());
}

}  // namespace
}  // namespace ui
