// Stored forms of the controls: each classic fixture loads with the values its decoding lists
// and stores back byte for byte; damaged records fail without an object.
#include <gtest/gtest.h>

#include "platform/streams/memory_stream.h"
#include "platform/ui/button.h"
#include "platform/ui/cluster.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/dialog.h"
#include "platform/ui/history.h"
#include "platform/ui/input_line.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroller.h"
#include "platform/ui/static_text.h"
#include "platform/ui/status_line.h"
#include "tests/platform/ui/controls/fixture.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using testing::ReadFixture;
using testing::StoreRecord;

// Gives each test its own registry filled with the collection, control and core types, which
// streams need to turn a stored type id into an object. The framework creates a new fixture object
// per test, so one test's registrations never meet another's.
class StoredControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(streams::RegisterCollectionTypes(registry_).ok());
    ASSERT_TRUE(RegisterControlTypes(registry_).ok());
    ASSERT_TRUE(RegisterCoreTypes(registry_).ok());
  }

  // Reads one record and checks that the stream is still good and fully consumed, so a loader that
  // reads too few bytes is noticed as well. These checks are EXPECT because ASSERT cannot be used
  // in a function that returns a value; callers must therefore test the result for null before
  // using it.
  template <typename T>
  std::unique_ptr<T> Load(const std::string& name) {
    std::string bytes = ReadFixture(name);
    streams::MemoryStream in(bytes);
    in.set_registry(registry_);
    std::unique_ptr<T> object = in.ReadObjectAs<T>();
    EXPECT_TRUE(in.ok()) << name << ": " << in.status().ToString();
    EXPECT_EQ(in.Remaining(), 0u) << name;
    return object;
  }

  streams::TypeRegistry registry_;
};

TEST_F(StoredControls, EveryFixtureStoresBackByteForByte) {
  const char* names[] = {"button",      "static-text",       "param-text", "label",
                         "input-line",  "input-line-range",  "cluster",    "radio-buttons",
                         "check-boxes", "multi-check-boxes", "scroll-bar", "scroller",
                         "history",     "status-line",       "menu-bar",   "menu-box",
                         "menu-popup"};
  for (const char* name : names) {
    // Loading as the View base leaves the concrete class to the type id in the record, so one loop
    // can serve all the controls.
    std::unique_ptr<View> view = Load<View>(name);
    ASSERT_TRUE(view) << name;
    EXPECT_EQ(StoreRecord(*view), ReadFixture(name)) << name;
  }
}

// Compares stored bytes rather than single getters, so a constructor default that differs from the
// fixture shows up even if no accessor exposes it.
TEST_F(StoredControls, ControlsBuiltInCodeStoreLikeTheClassicFixtures) {
  // Constructors set the classic options, event masks, grow modes and states.
  auto menu = [] {
    // The submenu is built first because it is moved into its parent item. The result has three
    // entries: a command, a separator and a submenu holding command 1002. It is a lambda so that
    // the menu bar receives a tree of its own.
    auto sub = std::make_unique<Menu>();
    sub->items.push_back(MenuItem::Command("~C~", 1002, kKeyNone, 13));
    auto m = std::make_unique<Menu>();
    m->items.push_back(MenuItem::Command("~A~", 1001, kKeyF2, 11, "F2"));
    m->items.push_back(MenuItem::Separator());
    m->items.push_back(MenuItem::Sub("~B~", std::move(sub), 12));
    return m;
  };
  StatusDef def;
  // The two bytes of each limit differ, so swapped bytes or swapped limits would change the stored
  // record.
  def.min = 0x0102;
  def.max = 0x0304;
  def.items.push_back({"~F1~ Help", kKeyF1, kCmHelp});
  auto radio =
      std::make_unique<RadioButtons>(Rect(0, 0, 20, 2), std::vector<std::string>{"~O~ne", "~T~wo"});
  // For radio buttons the value is the index of the chosen item, here the second one.
  radio->SetValue(1);
  auto checks = std::make_unique<CheckBoxes>(Rect(0, 0, 20, 3),
                                             std::vector<std::string>{"~A~", "~B~", "~C~"});
  // For check boxes the value is a bit mask: 5 is binary 101, which checks items 0 and 2 and
  // leaves item 1 clear.
  checks->SetValue(5);
  auto bar = std::make_unique<ScrollBar>(Rect(0, 0, 1, 10));
  bar->SetParams(5, 1, 20, 3, 2);
  struct Case {
    const char* fixture;
    std::unique_ptr<View> view;
  };
  Case cases[] = {
      {"button",
       std::make_unique<Button>(Rect(0, 0, 12, 2), "~B~utton", kCmOK, kBfDefault | kBfBroadcast)},
      {"static-text", std::make_unique<StaticText>(Rect(0, 0, 20, 1),
                                                   "\x03"
                                                   "Centre")},
      {"param-text", std::make_unique<ParamText>(Rect(0, 0, 20, 1), "Value %d", 1)},
      {"label", std::make_unique<Label>(Rect(0, 0, 20, 1), "~L~abel", nullptr)},
      {"input-line-range",
       std::make_unique<InputLine>(Rect(0, 0, 20, 1), 8, std::make_unique<RangeValidator>(8, 256))},
      {"radio-buttons", std::move(radio)},
      {"check-boxes", std::move(checks)},
      {"scroll-bar", std::move(bar)},
      {"history", std::make_unique<History>(Rect(0, 0, 3, 1), nullptr, 7)},
      {"status-line",
       std::make_unique<StatusLine>(Rect(0, 24, 80, 25), std::vector<StatusDef>{def})},
      {"menu-bar", std::make_unique<MenuBar>(Rect(0, 0, 80, 1), menu())},
  };
  for (Case& c : cases) {
    EXPECT_EQ(StoreRecord(*c.view), ReadFixture(c.fixture)) << c.fixture;
  }
}

TEST_F(StoredControls, RegistersEachIdOnceAndRefusesASecondRegistration) {
  for (std::uint16_t id :
       {3, 4, 11, 12, 13, 14, 15, 17, 18, 19, 20, 27, 40, 41, 42, 43, 80, 81, 82, 83}) {
    EXPECT_TRUE(registry_.Contains(id)) << id;
  }
  // SetUp has already registered these types, so a repeated call must report the duplicate instead
  // of silently replacing an entry.
  EXPECT_EQ(RegisterControlTypes(registry_).code(), streams::StatusCode::kDuplicateType);
}

TEST_F(StoredControls, ButtonLoadsTitleCommandAndFlags) {
  auto b = Load<Button>("button");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->title(), "~B~utton");
  EXPECT_EQ(b->command(), kCmOK);
  EXPECT_EQ(b->flags(), kBfDefault | kBfBroadcast);
  EXPECT_TRUE(b->am_default());
  EXPECT_EQ(b->size(), (Point{12, 2}));
}

TEST_F(StoredControls, TextsLoadTheirTextAsStored) {
  auto s = Load<StaticText>("static-text");
  ASSERT_TRUE(s);
  // The literal is split because a hex escape takes in all the hex digits that follow. Written in
  // one piece, the C and e of "Centre" would become part of the escape.
  EXPECT_EQ(s->text(),
            "\x03"
            "Centre");
  auto p = Load<ParamText>("param-text");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->text(), "Value %d");
  EXPECT_EQ(p->param_count(), 1);
  // SetParams supplies the value for %d. GetText returns the formatted result, while text()
  // returns the template as it was stored.
  p->SetParams({std::int32_t{42}});
  EXPECT_EQ(p->GetText(), "Value 42");
  auto l = Load<Label>("label");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->text(), "~L~abel");
  // This label was stored on its own, with no peer to point to, so its link loads as null.
  EXPECT_EQ(l->link(), nullptr);
}

TEST_F(StoredControls, InputLinesLoadPositionsTextAndValidator) {
  auto plain = Load<InputLine>("input-line");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->max_length(), 20);
  // The fixture holds a line in the middle of editing: scrolled by one, with the cursor at 2 and a
  // selection from 1 to 2 in "abc". Positions reset on loading would fail here.
  EXPECT_EQ(plain->cur_pos(), 2);
  EXPECT_EQ(plain->first_pos(), 1);
  EXPECT_EQ(plain->sel_start(), 1);
  EXPECT_EQ(plain->sel_end(), 2);
  EXPECT_EQ(plain->text(), "abc");
  EXPECT_EQ(plain->validator(), nullptr);
  auto ranged = Load<InputLine>("input-line-range");
  ASSERT_TRUE(ranged);
  // The validator is a nested object with its own type id. The cast proves that the concrete class
  // came back, and not just some validator.
  auto* range = dynamic_cast<RangeValidator*>(ranged->validator());
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->min(), 8);
  EXPECT_EQ(range->max(), 256);
}

TEST_F(StoredControls, ClustersLoadValueSelectionMaskAndItems) {
  auto c = Load<Cluster>("cluster");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->value(), 0x12345678u);
  EXPECT_EQ(c->sel(), 1);
  // Only bit 3 is clear in this mask. It lies beyond the two items, so the mask has to be kept
  // whole and not trimmed to the item count.
  EXPECT_EQ(c->enable_mask(), 0xFFFFFFF7u);
  ASSERT_EQ(c->item_count(), 2);
  EXPECT_EQ(c->item(0), "~x~");
  auto r = Load<RadioButtons>("radio-buttons");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value(), 1u);
  // Mark is true only for the item whose index equals the value.
  EXPECT_TRUE(r->Mark(1));
  EXPECT_FALSE(r->Mark(0));
  auto k = Load<CheckBoxes>("check-boxes");
  ASSERT_TRUE(k);
  // Here each item has its own bit, so several can be marked at once; the marks on 0 and 2 match a
  // value of 5.
  EXPECT_TRUE(k->Mark(0));
  EXPECT_FALSE(k->Mark(1));
  EXPECT_TRUE(k->Mark(2));
  auto m = Load<MultiCheckBoxes>("multi-check-boxes");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->sel_range(), 3);
  EXPECT_EQ(m->flags(), kCfTwoBits);
  EXPECT_EQ(m->states(), " x+");
  // Each item uses two bits of the value as an index into the state characters " x+": item 0 is in
  // state 2, shown as '+', and item 1 in state 1, shown as 'x'.
  EXPECT_EQ(m->MultiMark(0), 2);
  EXPECT_EQ(m->MultiMark(1), 1);
}

TEST_F(StoredControls, ScrollBarAndScrollerLoadTheirNumbers) {
  auto bar = Load<ScrollBar>("scroll-bar");
  ASSERT_TRUE(bar);
  // All five numbers differ, so two fields read in the wrong order cannot go unnoticed.
  EXPECT_EQ(bar->value(), 5);
  EXPECT_EQ(bar->min(), 1);
  EXPECT_EQ(bar->max(), 20);
  EXPECT_EQ(bar->page_step(), 3);
  EXPECT_EQ(bar->arrow_step(), 2);
  EXPECT_EQ(bar->chars(), ScrollBar::kVerticalChars);
  auto scroller = Load<Scroller>("scroller");
  ASSERT_TRUE(scroller);
  EXPECT_EQ(scroller->delta(), (Point{7, 9}));
  EXPECT_EQ(scroller->limit(), (Point{100, 50}));
  auto history = Load<History>("history");
  ASSERT_TRUE(history);
  EXPECT_EQ(history->history_id(), 7);
}

TEST_F(StoredControls, MenuViewsAndStatusLineLoadTheirTrees) {
  // The three fixtures hold the same tree, read through the common MenuView base. Item 2 is the
  // submenu, and reaching its command shows that nested menus load too.
  for (const char* name : {"menu-bar", "menu-box", "menu-popup"}) {
    auto menu = Load<MenuView>(name);
    ASSERT_TRUE(menu) << name;
    ASSERT_EQ(menu->menu()->items.size(), 3u) << name;
    EXPECT_EQ(menu->menu()->items[2].submenu->items[0].command, 1002) << name;
  }
  // Loading again as MenuPopup checks the concrete class, which the loop above does not.
  EXPECT_TRUE(Load<MenuPopup>("menu-popup"));
  auto status = Load<StatusLine>("status-line");
  ASSERT_TRUE(status);
  ASSERT_EQ(status->defs().size(), 1u);
  EXPECT_EQ(status->defs()[0].items[0].command, kCmHelp);
}

TEST_F(StoredControls, TruncatedRecordsFailWithoutAnObject) {
  for (const char* name : {"button", "label", "input-line-range", "cluster", "multi-check-boxes",
                           "scroll-bar", "scroller", "history", "status-line", "menu-bar"}) {
    std::string bytes = ReadFixture(name);
    // Tries each proper, non-empty prefix of the record. Wherever the data stops, the result must
    // be null and the stream must hold an error, so a half-read object never reaches the caller.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      streams::MemoryStream in(bytes.substr(0, cut));
      in.set_registry(registry_);
      EXPECT_EQ(in.ReadObject(), nullptr) << name << " cut at " << cut;
      EXPECT_FALSE(in.ok()) << name << " cut at " << cut;
    }
  }
}

// Links between views must come back as pointers to the newly loaded siblings. Label and history
// must share one input line, and the scroller must find both of its bars.
TEST_F(StoredControls, PeerReferencesInADialogResolveToTheLoadedSiblings) {
  Dialog dialog(Rect(0, 0, 40, 12), "Peers");
  auto* h_bar = dialog.Insert(std::make_unique<ScrollBar>(Rect(1, 10, 30, 11)));
  auto* v_bar = dialog.Insert(std::make_unique<ScrollBar>(Rect(30, 1, 31, 10)));
  dialog.Insert(std::make_unique<Scroller>(Rect(1, 1, 30, 10), h_bar, v_bar));
  auto* input = dialog.Insert(std::make_unique<InputLine>(Rect(10, 2, 20, 3), 8));
  // The label stands before its link in stream order: a forward reference.
  dialog.Insert(std::make_unique<Label>(Rect(2, 2, 9, 3), "~N~ame", input));
  dialog.Insert(std::make_unique<History>(Rect(20, 2, 23, 3), input, 5));
  std::string bytes = StoreRecord(dialog);

  streams::MemoryStream in(bytes);
  in.set_registry(registry_);
  auto loaded = in.ReadObjectAs<Dialog>();
  ASSERT_TRUE(loaded) << in.status().ToString();
  Label* label = nullptr;
  History* history = nullptr;
  Scroller* scroller = nullptr;
  InputLine* line = nullptr;
  // The pointers kept above belong to the original dialog, so the loaded controls are found by
  // type instead.
  for (View* v : loaded->Subviews()) {
    if (auto* l = dynamic_cast<Label*>(v)) label = l;
    if (auto* h = dynamic_cast<History*>(v)) history = h;
    if (auto* s = dynamic_cast<Scroller*>(v)) scroller = s;
    if (auto* i = dynamic_cast<InputLine*>(v)) line = i;
  }
  // Stops the test here if a control is missing, since the checks below dereference these
  // pointers.
  ASSERT_TRUE(label && history && scroller && line);
  EXPECT_EQ(label->link(), line);
  EXPECT_EQ(history->link(), line);
  ASSERT_NE(scroller->h_scroll_bar(), nullptr);
  ASSERT_NE(scroller->v_scroll_bar(), nullptr);
  // The shapes tell the bars apart: the horizontal one is 29 by 1 and the vertical one 1 by 9. If
  // the references were swapped, the sizes would be 9 and 29 instead of 1.
  EXPECT_EQ(scroller->h_scroll_bar()->size().y, 1);
  EXPECT_EQ(scroller->v_scroll_bar()->size().x, 1);
  EXPECT_EQ(StoreRecord(*loaded), bytes);
}

TEST_F(StoredControls, DamagedFieldsNeverCrashLoadingOrDrawing) {
  TestScreen screen(80, 25);
  ui::testing::ScriptedProgram program(screen);
  Dialog dialog(Rect(0, 0, 60, 20), "Damage");
  // Wraps a dialog that lives on the stack in an owning pointer, because Insert accepts nothing
  // else. The release at the end of the test must take it back; otherwise the program would delete
  // an object that was never allocated with new.
  program.Insert(std::unique_ptr<View>(&dialog));
  const char* names[] = {"button",      "static-text",       "param-text", "label",
                         "input-line",  "input-line-range",  "cluster",    "radio-buttons",
                         "check-boxes", "multi-check-boxes", "scroll-bar", "scroller",
                         "history",     "status-line",       "menu-bar",   "menu-box",
                         "menu-popup"};
  constexpr std::size_t kControlFields = 2 + 22;  // the view's own fields are not ours to damage
  for (const char* name : names) {
    const std::string good = ReadFixture(name);
    for (std::size_t at = kControlFields; at < good.size(); ++at) {
      // Overwrites one byte at a time with zero, the largest positive signed byte and all bits
      // set, which drives counts, lengths and positions to their extremes.
      for (char value : {'\x00', '\x7F', '\xFF'}) {
        std::string bytes = good;
        bytes[at] = value;
        streams::MemoryStream in(bytes);
        in.set_registry(registry_);
        std::unique_ptr<View> view = in.ReadObjectAs<View>();
        // Refusing the record is a valid outcome. Whatever does load must survive being drawn, and
        // the test passes simply by reaching its end.
        if (view == nullptr) continue;
        View* shown = dialog.Insert(std::move(view));
        shown->DrawView();
        program.Flush();
        // Removes the view before the next variant, so each damaged control is drawn without the
        // earlier ones.
        dialog.Destroy(shown);
      }
    }
  }
  [[maybe_unused]] View* released = program.Remove(&dialog).release();
}

TEST_F(StoredControls, DamagedInputLinePositionsStayInsideTheText) {
  std::string bytes = ReadFixture("input-line");
  // Both positions point far beyond "abc". Loading still succeeds and pulls them back to 3, the
  // end of the text, so later editing cannot index outside it.
  bytes[0x1a] = '\x7F';  // cursor position 127 in a text of 3
  bytes[0x20] = '\x90';  // selection end 144
  streams::MemoryStream in(bytes);
  in.set_registry(registry_);
  auto line = in.ReadObjectAs<InputLine>();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->cur_pos(), 3);
  EXPECT_EQ(line->sel_end(), 3);
}

}  // namespace
}  // namespace ui
