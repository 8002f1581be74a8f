// Card list dialog records through the program's registry: arbitrary bytes fail with a status or
// give a view that can be stored again; a dialog is then given a card list, drawn, searched and
// marked by keys.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "browse/card_list_dialog.h"
#include "model/text_view_mode.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(fuzz::Bytes(data, size), fuzz::ProgramRegistry());
  if (view == nullptr) return 0;
  auto* dialog = dynamic_cast<browse::CardListDialog*>(view.get());
  if (dialog == nullptr || !fuzz::SmallEnoughToDraw(*dialog)) return 0;
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  std::unique_ptr<model::CardList> list = fuzz::SampleCardList();
  browse::PrepareCardListDialog(*dialog, list.get(), nullptr, 3,
                                model::text_view_mode::kMarkMayBeLink);
  view.release();
  ui::View* placed = program.desktop()->Insert(std::unique_ptr<ui::View>(dialog));
  // Every selectable view in turn takes the keys: letters search or mark, the rest move.
  for (int turn = 0; turn < 6; ++turn) {
    fuzz::PressKeys(
        *dialog, {ui::MakeKey(0x21, 0xA0), ui::MakeKey(0x1E, 'a'), ui::kKeyDown, ui::kKeyEnd,
                  ui::MakeKey(0x0B, '0'), ui::kKeyBack, ui::kKeyEnter, ui::kKeyHome, ui::kKeyTab});
  }
  program.TakeDown(placed);
  return 0;
}
