// List view records (list viewers, list boxes with their lists, outlines with their trees)
// through the program's registry: arbitrary bytes fail with a status or give a view that can be
// stored again, drawn, and driven by the keys and the wheel.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(fuzz::Bytes(data, size), fuzz::ProgramRegistry());
  if (view == nullptr || !fuzz::SmallEnoughToDraw(*view)) return 0;
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  // In a dialog, whose palette holds the list entries.
  auto dialog = std::make_unique<ui::Dialog>(ui::Rect(0, 0, 80, 23), "Fuzz");
  ui::View* shown = dialog->Insert(std::move(view));
  ui::View* placed = program.desktop()->Insert(std::move(dialog));
  shown->Select();
  // The mouse is left out: a press waits for its release, which no input here sends.
  fuzz::PressKeys(*shown, {ui::kKeyDown, ui::kKeyEnd, ui::kKeyPgDn, ui::kKeyCtrlPgDn, ui::kKeyRight,
                           ui::kKeyLeft, ui::kKeyGrayPlus, ui::kKeyGrayStar, ui::kKeyGrayMinus,
                           ui::kKeyEnter, ui::kKeyCtrlPgUp, ui::kKeyHome, ui::kKeyUp});
  for (int turn : {+1, +1, -1}) {
    ui::Event wheel = ui::Event::Mouse(ui::kEvMouseWheel, shown->MakeGlobal({0, 0}), 0);
    wheel.mouse.wheel = static_cast<std::int8_t>(turn);
    shown->HandleEvent(wheel);
  }
  program.TakeDown(placed);
  return 0;
}
