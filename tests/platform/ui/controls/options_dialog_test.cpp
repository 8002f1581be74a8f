// The options dialog of the settings program, built from the controls as that program builds
// it: the framework's end of the scenario (radio buttons, labels, range-checked number fields,
// path fields, OK and Cancel).
#include <gtest/gtest.h>

#include <memory>

#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/cluster.h"
#include "platform/ui/commands.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/static_text.h"
#include "tests/platform/ui/core/scripted_program.h"

namespace ui {
namespace {

using namespace streams::literals;
using testing::ScriptedProgram;

// Builds the dialog afresh for each test and keeps raw pointers to the four controls whose state
// the tests check. Nothing runs until Run(), so a test first queues its keys and steps, then calls
// Run() and reads the controls.
struct OptionsDialog {
  OptionsDialog() {
    // Centres a 60 by 21 dialog on the 80 by 25 screen: x = 10 and y = 2, so it covers columns 10
    // to 69 and rows 2 to 22.
    int x = (80 - 60) / 2;
    int y = (25 - 21) / 2;
    dialog = std::make_unique<Dialog>(Rect(x, y, x + 60, y + 21), std::string("Опции"_cp));
    Dialog& d = *dialog;
    mode = d.Insert(std::make_unique<RadioButtons>(
        Rect(2, 3, 20, 6),
        std::vector<std::string>{std::string("~Л~окальная"_cp), std::string("~С~етевая"_cp)}));
    d.Insert(std::make_unique<Label>(Rect(1, 2, 20, 3), std::string("~Т~ип настройки"_cp), mode));
    buffer = Number(d, Rect(52, 3, 58, 4), 3, 8, 256, Rect(24, 3, 50, 4),
                    "~Р~азмер буфера (8 - 256)"_cp);
    tables = Number(d, Rect(52, 5, 58, 6), 2, 1, 64, Rect(24, 5, 50, 6),
                    "~О~ткрытых таблиц (1 - 64)"_cp);
    path = d.Insert(std::make_unique<InputLine>(Rect(3, 14, 58, 15), 72));
    d.Insert(std::make_unique<Label>(
        Rect(2, 13, 50, 14), std::string("~П~уть к директории, содержащую сетевой файл"_cp), path));
    // OK carries the default flag, which lets Enter trigger it while the focus is on another
    // control.
    d.Insert(std::make_unique<Button>(Rect(5, 18, 30, 20), "~O~k", kCmOK, kBfDefault));
    d.Insert(std::make_unique<Button>(Rect(30, 18, 55, 20), std::string("~О~тменить"_cp), kCmCancel,
                                      kBfNormal));
    buffer->SetText("16");
    tables->SetText("10");
    path->SetText("C:\\NET");
    // Focus has to start on the radio buttons: the tests that press Tab count their steps from
    // here.
    d.SetCurrent(mode);
  }

  // Inserts the field before its label because the label needs the field's pointer as its link.
  // The dialog owns both, and the returned pointer is valid only while the dialog lives.
  static InputLine* Number(Dialog& d, Rect bounds, int digits, int min, int max, Rect label,
                           std::string_view text) {
    auto* line = d.Insert(
        std::make_unique<InputLine>(bounds, digits, std::make_unique<RangeValidator>(min, max)));
    d.Insert(std::make_unique<Label>(label, std::string(text), line));
    return line;
  }

  // Passes a plain pointer, so the dialog stays owned here and its controls can still be read
  // after the modal loop has ended.
  std::uint16_t Run() { return program.ExecuteDialog(dialog.get()); }

  // The program is constructed with the screen, so the screen must be declared first. The dialog
  // comes last and is therefore destroyed before both.
  TestScreen screen{80, 25};
  ScriptedProgram program{screen};
  std::unique_ptr<Dialog> dialog;
  RadioButtons* mode;
  InputLine* buffer;
  InputLine* tables;
  InputLine* path;
};

TEST(OptionsDialog, OkWithoutChangesKeepsEveryValue) {
  OptionsDialog o;
  o.screen.PushKey(kKeyEnter);
  EXPECT_EQ(o.Run(), kCmOK);
  EXPECT_EQ(o.mode->value(), 0u);
  EXPECT_EQ(o.buffer->text(), "16");
  EXPECT_EQ(o.tables->text(), "10");
  EXPECT_EQ(o.path->text(), "C:\\NET");
}

TEST(OptionsDialog, OutOfRangeBufferShowsTheRangeMessageAndKeepsTheDialogOpen) {
  OptionsDialog o;
  std::string screen_with_box;
  bool dialog_still_open = false;
  o.screen.PushKey(kKeyAltH);  // the buffer field's label: Р is on the H key
  // Replaces the initial "16". Three digits fit the field's length limit, so 300 can be typed in
  // full and only the range check on OK rejects it.
  o.screen.PushText("300");
  o.screen.PushKey(kKeyEnter);
  o.program.Then([&] {
    o.program.Flush();
    screen_with_box = o.screen.Dump();
    o.screen.PushKey(kKeyEnter);  // OK in the error box
  });
  o.program.Then([&] {
    // Sampled after the error box has closed: the modal flag is still set only if the failed OK
    // did not end the dialog.
    dialog_still_open = o.dialog->GetState(kSfModal);
    o.screen.PushKey(kKeyEsc);
  });
  EXPECT_EQ(o.Run(), kCmCancel);
  EXPECT_NE(screen_with_box.find("Value not in the range 8 to 256"), std::string::npos)
      << screen_with_box;
  EXPECT_NE(screen_with_box.find("Error"), std::string::npos);
  EXPECT_TRUE(dialog_still_open);
  // Neither the rejected OK nor the cancel puts the old text back into the field.
  EXPECT_EQ(o.buffer->text(), "300");
}

TEST(OptionsDialog, NumberFieldsRefuseTheMinusSign) {
  OptionsDialog o;
  // Alt+О would press "~О~тменить", which stands in front of the label with the same hot key.
  o.screen.PushKey(kKeyTab);
  o.screen.PushKey(kKeyTab);
  // Two Tabs lead from the radio buttons past the buffer field to the tables field. Its minimum is
  // 1, so the minus is dropped and the 5 replaces "10", which OK then accepts.
  o.screen.PushText("-5");
  o.screen.PushKey(kKeyEnter);
  EXPECT_EQ(o.Run(), kCmOK);
  EXPECT_EQ(o.tables->text(), "5");
}

TEST(OptionsDialog, HotKeysReachTheRadioButtonsAndTheCancelButton) {
  OptionsDialog o;
  o.screen.PushKey(kKeyAltC);  // "~С~етевая"
  o.program.Then([&] { o.screen.PushKey(kKeyEsc); });
  EXPECT_EQ(o.Run(), kCmCancel);
  // Cancelling does not undo the choice in the control itself: the second button, index 1, stays
  // selected.
  EXPECT_EQ(o.mode->value(), 1u);
}

TEST(OptionsDialog, TabWalksTheControlsInInsertionOrder) {
  OptionsDialog o;
  std::vector<View*> order;
  for (int i = 0; i < 4; ++i) {
    o.program.Then([&] {
      // Records the focus before pushing Tab, so each sample shows where the previous Tab landed.
      // Labels were inserted between these controls but take no focus.
      order.push_back(o.dialog->current());
      o.screen.PushKey(kKeyTab);
    });
  }
  o.program.Then([&] { o.screen.PushKey(kKeyEsc); });
  o.Run();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], o.mode);
  EXPECT_EQ(order[1], o.buffer);
  EXPECT_EQ(order[2], o.tables);
  EXPECT_EQ(order[3], o.path);
}

}  // namespace
}  // namespace ui
