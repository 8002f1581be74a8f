// Control records (buttons, input lines with validators, clusters, menus, status lines, ...)
// through the registry: arbitrary bytes fail with a status or give a control that can be stored
// again and drawn.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/streams/collection_types.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/desktop.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& registry = fuzz::RegistryOf<streams::RegisterCollectionTypes, ui::RegisterCoreTypes,
                                          ui::RegisterControlTypes>();
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(fuzz::Bytes(data, size), registry);
  if (view == nullptr || !fuzz::SmallEnoughToDraw(*view)) return 0;
  ui::Program& program = fuzz::HeadlessProgram();
  ui::View* shown = program.desktop()->Insert(std::move(view));
  shown->DrawView();
  program.Flush();
  program.desktop()->Destroy(shown);
  return 0;
}
