// Control records (buttons, input lines with validators, clusters, menus, status lines, ...)
// through the program's registry: arbitrary bytes fail with a status or give a control that can be
// stored again and drawn.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ui/desktop.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(fuzz::Bytes(data, size), fuzz::ProgramRegistry());
  if (view == nullptr || !fuzz::SmallEnoughToDraw(*view)) return 0;
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  ui::View* shown = program.desktop()->Insert(std::move(view));
  shown->DrawView();
  program.TakeDown(shown);
  return 0;
}
