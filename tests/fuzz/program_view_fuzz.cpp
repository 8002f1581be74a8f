// Views of the program's own types and of the editor through the program's registry (the card
// fields dialog and the number input line of the dialogs in resource files, the topic outline
// and pick dialog, the card list views, the status line with hints, the editor, memo, indicator
// and editor window, and whatever the framework stores around them): arbitrary bytes fail with a
// status or give a view that stores again. A view that loads is placed on the desktop (in a
// dialog unless it is a window), takes a card image as its dialog record and gives one back,
// and is drawn and driven by the keys: typing, editing, the clipboard, moving with and without
// Shift. Its editors and input lines keep their cursor and selection inside their text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/card_record.h"
#include "platform/ui/back_end.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/editor.h"
#include "platform/ui/event.h"
#include "platform/ui/group.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/window.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

namespace {

// Records larger than this are left alone: a group's record is its views' records end to end.
constexpr std::size_t kRecordMax = 1 << 16;

// The program's clipboard, empty at the start of every input.
ui::Editor& Clipboard() {
  static ui::Editor* clipboard =
      new ui::Editor(ui::Rect(0, 0, 20, 5), nullptr, nullptr, nullptr, ui::Editor::kMaxBufferSize);
  ui::Editor::SetClipboard(clipboard);
  return *clipboard;
}

// A dialog record of `size` bytes made of card images end to end, as a card fields dialog gets.
std::vector<std::uint8_t> CardImages(std::size_t size) {
  model::CardRecord card(1, 42);
  card.SetTitle("Title of the card");
  card.SetInfo1("info");
  card.SetMarkFirst("*");
  std::vector<std::uint8_t> record(size);
  for (std::size_t i = 0; i < size; ++i) record[i] = card.image()[i % card.image().size()];
  return record;
}

// What the text views keep whatever keys came: the cursor and the selection inside the text,
// the text inside its limit.
void CheckTextViews(const ui::View& view) {
  if (const auto* editor = dynamic_cast<const ui::Editor*>(&view)) {
    if (editor->length() > editor->buffer_size()) fuzz::Broken("an editor past its buffer size");
    if (editor->cur_ptr() > editor->length() || editor->sel_start() > editor->sel_end() ||
        editor->sel_end() > editor->length()) {
      fuzz::Broken("an editor's cursor or selection outside its text");
    }
  }
  if (const auto* line = dynamic_cast<const ui::InputLine*>(&view)) {
    const int n = static_cast<int>(line->text().size());
    if (n > line->max_length()) fuzz::Broken("an input line past its maximum length");
    if (line->cur_pos() < 0 || line->cur_pos() > n || line->first_pos() < 0 ||
        line->first_pos() > n || line->sel_start() < 0 || line->sel_start() > line->sel_end() ||
        line->sel_end() > n) {
      fuzz::Broken("an input line's cursor or selection outside its text");
    }
  }
  if (const auto* group = dynamic_cast<const ui::Group*>(&view)) {
    for (const ui::View* inside : group->Subviews()) CheckTextViews(*inside);
  }
}

void PressShifted(ui::View& view, std::initializer_list<ui::KeyCode> keys) {
  for (ui::KeyCode key : keys) {
    ui::Event event = ui::Event::Key(key, ui::kShiftAny);
    view.HandleEvent(event);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(fuzz::Bytes(data, size), fuzz::ProgramRegistry());
  if (view == nullptr || !fuzz::SmallEnoughToDraw(*view)) return 0;
  if (!Clipboard().SetText("clip").ok()) fuzz::Broken("the clipboard refused a short text");
  Clipboard().SetSelect(0, 4, false);

  const std::size_t record_size = view->DataSize();
  if (record_size <= kRecordMax) {
    std::vector<std::uint8_t> record = CardImages(record_size);
    view->SetData(record);
    view->GetData(record);
  }

  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  ui::View* shown = view.get();
  ui::View* placed = nullptr;
  if (dynamic_cast<ui::Window*>(view.get()) != nullptr) {
    placed = program.desktop()->Insert(std::move(view));
  } else {
    // In a dialog, whose palette holds the entries of the list and input views.
    auto dialog = std::make_unique<ui::Dialog>(ui::Rect(0, 0, 80, 23), "Fuzz");
    dialog->Insert(std::move(view));
    placed = program.desktop()->Insert(std::move(dialog));
  }
  shown->Select();
  shown->DrawView();
  fuzz::PressKeys(*shown, {ui::MakeKey(0x1E, 'a'),
                           ui::MakeKey(0x02, '1'),
                           ui::MakeKey(0x39, ' '),
                           ui::MakeKey(0x21, 0xA0),
                           ui::kKeyEnter,
                           ui::kKeyTab,
                           ui::kKeyLeft,
                           ui::kKeyBack,
                           ui::kKeyDel,
                           ui::kKeyIns,
                           ui::MakeKey(0x1E, 'b'),
                           ui::kKeyIns,
                           ui::kKeyHome,
                           ui::kKeyCtrlRight,
                           ui::kKeyDown,
                           ui::kKeyPgDn,
                           ui::kKeyEnd,
                           ui::kKeyGrayPlus,
                           ui::kKeyGrayMinus,
                           ui::kKeyGrayStar});
  PressShifted(*shown, {ui::kKeyLeft, ui::kKeyUp, ui::kKeyCtrlLeft, ui::kKeyHome});
  fuzz::PressKeys(
      *shown, {ui::kKeyCtrlIns, ui::kKeyShiftDel, ui::kKeyShiftIns, ui::kKeyShiftIns,
               ui::kKeyCtrlDel, ui::MakeKey(0x15, 0x19), ui::kKeyCtrlPgDn, ui::kKeyCtrlEnd,
               ui::kKeyCtrlPgUp, ui::kKeyCtrlHome, ui::kKeyUp, ui::kKeyRight, ui::kKeyShiftTab});
  for (int turn : {+1, +1, -1}) {
    ui::Event wheel = ui::Event::Mouse(ui::kEvMouseWheel, shown->MakeGlobal({0, 0}), 0);
    wheel.mouse.wheel = static_cast<std::int8_t>(turn);
    shown->HandleEvent(wheel);
  }
  CheckTextViews(*shown);
  if (record_size <= kRecordMax) {
    std::vector<std::uint8_t> record(shown->DataSize());
    shown->GetData(record);
  }
  program.TakeDown(placed);
  return 0;
}
