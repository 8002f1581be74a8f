// Headless behaviour of radio buttons, check boxes and multi-state check boxes in a dialog.
#include "platform/ui/cluster.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using namespace streams::literals;
using testing::ScriptedProgram;
using std::string_literals::operator""s;

// A dialog at (10, 4) holding one cluster at (2, 2) and an OK button; the test screen has no
// menu bar, so dialog row y is screen row 4 + y.
struct ClusterDialog {
  // Hands the cluster to the dialog and returns a plain pointer for later checks. The focus is set
  // after the button goes in, so that keys reach the cluster first. The button is the default one,
  // which lets Enter end the dialog with kCmOK.
  template <typename T>
  T* Add(std::unique_ptr<T> cluster) {
    T* raw = dialog.Insert(std::move(cluster));
    dialog.Insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "O~K~", kCmOK, kBfDefault));
    dialog.SetCurrent(raw);
    return raw;
  }
  std::uint16_t Run() { return program.ExecuteDialog(&dialog); }
  // Flushes first, because a step can run before the last drawing has reached the screen. Column
  // 12 is the dialog's 10 plus the cluster's 2, so index 0 of the result is the cluster's left
  // edge.
  std::string Row(int dialog_y) {
    program.Flush();
    return screen.TextCp866(4 + dialog_y).substr(12, 20);
  }

  // The program is built on the screen, so the screen has to be declared before it.
  TestScreen screen{80, 25};
  ScriptedProgram program{screen};
  Dialog dialog{Rect(10, 4, 50, 16), "Test"};
};

std::vector<std::string> LocalNetwork() {
  return {std::string("~Л~окальная"_cp), std::string("~С~етевая"_cp)};
}

TEST(RadioButtons, KeysAndMouseChooseOneItem) {
  struct Case {
    const char* name;
    std::function<void(TestScreen&)> act;
    std::uint32_t value;
  } cases[] = {
      {"nothing pressed", [](TestScreen&) {}, 0},
      {"Down moves and chooses", [](TestScreen& s) { s.PushKey(kKeyDown); }, 1},
      {"Down wraps around",
       [](TestScreen& s) {
         s.PushKey(kKeyDown);
         // With two items the second Down goes from index 1 back to 0.
         s.PushKey(kKeyDown);
       },
       0},
      {"Up wraps to the last", [](TestScreen& s) { s.PushKey(kKeyUp); }, 1},
      {"Alt+Cyrillic hot key (on the C key)", [](TestScreen& s) { s.PushKey(kKeyAltC); }, 1},
      {"plain hot key letter", [](TestScreen& s) { s.PushText("с"); }, 1},
      {"click on the second item", [](TestScreen& s) { s.Click(12 + 6, 4 + 3); }, 1},
      {"click past the item text does nothing", [](TestScreen& s) { s.Click(12 + 17, 4 + 3); }, 0},
  };
  // The click cases use 12 and 4 as the cluster's left column and the dialog's top row. The second
  // item has 5 columns of mark and 7 letters, columns 0 to 11, so column 17 is still inside the
  // 18-column view but past the text.
  for (const Case& c : cases) {
    ClusterDialog d;
    auto* radio = d.Add(std::make_unique<RadioButtons>(Rect(2, 2, 20, 4), LocalNetwork()));
    c.act(d.screen);
    d.screen.PushKey(kKeyEnter);
    EXPECT_EQ(d.Run(), kCmOK) << c.name;
    EXPECT_EQ(radio->value(), c.value) << c.name;
  }
}

TEST(RadioButtons, DrawTheMarkAtTheChosenItem) {
  ClusterDialog d;
  auto* radio = d.Add(std::make_unique<RadioButtons>(Rect(2, 2, 20, 4), LocalNetwork()));
  radio->SetValue(1);
  std::string first, second;
  d.program.Then([&] {
    first = d.Row(2);
    second = d.Row(3);
    d.screen.PushKey(kKeyEsc);
  });
  d.Run();
  // The mark takes 5 columns and CP866 uses one byte per letter, so 5 + 9 letters + 2 spaces make
  // 16. The other row has 7 letters and makes 14.
  EXPECT_EQ(first.substr(0, 16), " ( ) "s + std::string("Локальная"_cp) + "  ");
  EXPECT_EQ(second.substr(0, 14), " (\x07) "s + std::string("Сетевая"_cp) + "  ");
}

TEST(RadioButtons, DisabledItemsAreSkippedAndRefuseTheirHotKey) {
  ClusterDialog d;
  auto* radio = d.Add(std::make_unique<RadioButtons>(
      Rect(2, 2, 20, 5), std::vector<std::string>{"~A~", "~B~", "~C~"}));
  // The argument is a bit mask: 0x2 is bit 1, the item B. Down then goes from index 0 straight to
  // 2.
  radio->SetButtonState(0x2, false);
  d.screen.PushKey(kKeyAltB);
  d.screen.PushKey(kKeyDown);
  d.screen.PushKey(kKeyEnter);
  d.Run();
  EXPECT_EQ(radio->value(), 2u);
}

TEST(RadioButtons, DataIsTheChosenIndex) {
  RadioButtons radio(Rect(0, 0, 20, 2), LocalNetwork());
  // The record is the index as two bytes, low byte first. Loading it also moves the selection bar,
  // which sel() reports.
  std::uint8_t record[2] = {1, 0};
  radio.SetData(record);
  EXPECT_EQ(radio.value(), 1u);
  EXPECT_EQ(radio.sel(), 1);
  // Filled with nines so that a byte GetData leaves unwritten would show, above all the high byte,
  // which must become 0.
  std::uint8_t out[2] = {9, 9};
  radio.GetData(out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(radio.DataSize(), 2u);
}

TEST(CheckBoxes, SpaceAndClicksToggleBits) {
  ClusterDialog d;
  auto* boxes = d.Add(std::make_unique<CheckBoxes>(
      Rect(2, 2, 20, 5), std::vector<std::string>{"~A~lpha", "~B~eta", "~G~amma"}));
  d.screen.PushText(" ");         // toggles Alpha
  d.screen.PushKey(kKeyDown);     // moves to Beta without toggling
  d.screen.PushKey(kKeyAltG);     // toggles Gamma
  d.screen.Click(12 + 3, 4 + 2);  // toggles Alpha back
  d.screen.PushKey(kKeyEnter);
  d.Run();
  // Bit n belongs to item n. The value goes 0x1 after the space, 0x5 after the hot key and 0x4
  // once the click clears bit 0, while Down leaves it alone.
  EXPECT_EQ(boxes->value(), 0x4u);
}

TEST(MultiCheckBoxes, PressStepsThroughTheStates) {
  ClusterDialog d;
  // Three states, two bits per item, and the marks for states 0, 1 and 2 are the characters of "
  // x+".
  auto* boxes = d.Add(std::make_unique<MultiCheckBoxes>(
      Rect(2, 2, 20, 4), std::vector<std::string>{"~P~", "~Q~"}, 3, kCfTwoBits, " x+"));
  std::string row;
  d.screen.PushText(" ");
  d.screen.PushText(" ");
  d.program.Then([&] {
    row = d.Row(2);
    d.screen.PushKey(kKeyDown);
    d.screen.PushText(" ");
    d.screen.PushKey(kKeyEnter);
  });
  d.Run();
  EXPECT_EQ(row.substr(0, 6), " [+] P");
  EXPECT_EQ(boxes->MultiMark(0), 2);
  EXPECT_EQ(boxes->MultiMark(1), 1);
  // P was pressed twice and holds state 2 in bits 0 and 1. Q was pressed once and holds state 1 in
  // bits 2 and 3, so the value is 2 + (1 << 2) = 6.
  EXPECT_EQ(boxes->value(), 0x6u);
  EXPECT_EQ(boxes->DataSize(), 4u);
}

TEST(Cluster, ItemsFlowIntoColumnsByTheViewHeight) {
  ClusterDialog d;
  // The view is 2 rows high, so the third item opens a second column. It starts at 5 + 3 + 1 = 9:
  // the box, the widest text of the first column and one space.
  d.Add(std::make_unique<CheckBoxes>(Rect(2, 2, 30, 4),
                                     std::vector<std::string>{"One", "Two", "Three"}));
  std::string row;
  d.program.Then([&] {
    row = d.Row(2);
    d.screen.PushKey(kKeyEsc);
  });
  d.Run();
  // The second column starts past the widest item of the first plus the box and a space.
  EXPECT_EQ(row.substr(0, 18), " [ ] One  [ ] Thre");
}

}  // namespace
}  // namespace ui
