// Card list dialog records through the program's registry: arbitrary bytes fail with a status or
// give a view that can be stored again; a dialog is then given a card list, drawn, searched and
// marked by keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "browse/card_list_dialog.h"
#include "browse/card_list_types.h"
#include "model/text_view_mode.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/list_types.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

namespace {

using namespace streams::literals;

std::unique_ptr<model::CardList> SampleList() {
  auto list = std::make_unique<model::CardList>(8, 8);
  const std::string_view titles[] = {"Alpha", "Zebra", "Алгебра"_cp, "Геометрия"_cp, "Рекурсия"_cp};
  std::int32_t number = 1;
  for (std::string_view title : titles) {
    auto card = model::CardRecord::Create(1, number++);
    card->SetTitle(title);
    if (!list->Insert(card).inserted) std::abort();
  }
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& registry = fuzz::RegistryOf<streams::RegisterCollectionTypes, ui::RegisterCoreTypes,
                                          ui::RegisterControlTypes, ui::RegisterListTypes,
                                          browse::RegisterCardListViewTypes>();
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(fuzz::Bytes(data, size), registry);
  if (view == nullptr) return 0;
  auto* dialog = dynamic_cast<browse::CardListDialog*>(view.get());
  if (dialog == nullptr || !fuzz::SmallEnoughToDraw(*dialog)) return 0;
  ui::Program& program = fuzz::HeadlessProgram();
  std::unique_ptr<model::CardList> list = SampleList();
  browse::PrepareCardListDialog(*dialog, list.get(), nullptr, 3,
                                model::text_view_mode::kMarkMayBeLink);
  view.release();
  ui::View* placed = program.desktop()->Insert(std::unique_ptr<ui::View>(dialog));
  // Every selectable view in turn takes the keys: letters search or mark, the rest move.
  for (int turn = 0; turn < 6; ++turn) {
    for (ui::KeyCode key :
         {ui::MakeKey(0x21, 0xA0), ui::MakeKey(0x1E, 'a'), ui::kKeyDown, ui::kKeyEnd,
          ui::MakeKey(0x0B, '0'), ui::kKeyBack, ui::kKeyEnter, ui::kKeyHome, ui::kKeyTab}) {
      ui::Event event = ui::Event::Key(key);
      dialog->HandleEvent(event);
    }
  }
  program.Flush();
  // What the dialog put back (the default button's broadcast, a search nobody took) is taken
  // here, so that nothing piles up from one input to the next.
  for (int i = 0; i < 100; ++i) {
    ui::Event event;
    program.GetEvent(event);
    if (event.what == ui::kEvNothing) break;
  }
  program.desktop()->Destroy(placed);
  ui::View::ResetCommands();
  return 0;
}
