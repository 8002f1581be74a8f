// List view records (list viewers, list boxes with their lists, outlines with their trees)
// through the registry: arbitrary bytes fail with a status or give a view that can be stored
// again, drawn, and driven by the keys and the wheel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/list_types.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"

namespace {

const streams::TypeRegistry& ListRegistry() {
  static const streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry();
    if (!streams::RegisterCollectionTypes(*r).ok() || !ui::RegisterCoreTypes(*r).ok() ||
        !ui::RegisterControlTypes(*r).ok() || !ui::RegisterListTypes(*r).ok()) {
      std::abort();
    }
    return r;
  }();
  return *registry;
}

ui::Program& HeadlessProgram() {
  static ui::TestScreen* screen = new ui::TestScreen(80, 25);
  static ui::Program* program = new ui::Program(*screen);
  return *program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(ListRegistry());
  std::unique_ptr<ui::View> view = in.ReadObjectAs<ui::View>();
  if (view == nullptr) return 0;
  streams::MemoryStream out;
  out.WriteObject(*view);
  // Drawing is where damaged numbers would show: sizes are capped so one input stays quick.
  const ui::Point s = view->size();
  if (s.x < 0 || s.y < 0 || s.x > 200 || s.y > 60) return 0;
  ui::Program& program = HeadlessProgram();
  // In a dialog, whose palette holds the list entries.
  auto dialog = std::make_unique<ui::Dialog>(ui::Rect(0, 0, 80, 23), "Fuzz");
  ui::View* shown = dialog->Insert(std::move(view));
  ui::View* placed = program.desktop()->Insert(std::move(dialog));
  shown->Select();
  // The mouse is left out: a press waits for its release, which no input here sends.
  for (ui::KeyCode key : {ui::kKeyDown, ui::kKeyEnd, ui::kKeyPgDn, ui::kKeyCtrlPgDn, ui::kKeyRight,
                          ui::kKeyLeft, ui::kKeyGrayPlus, ui::kKeyGrayStar, ui::kKeyGrayMinus,
                          ui::kKeyEnter, ui::kKeyCtrlPgUp, ui::kKeyHome, ui::kKeyUp}) {
    ui::Event event = ui::Event::Key(key);
    shown->HandleEvent(event);
  }
  for (int turn : {+1, +1, -1}) {
    ui::Event wheel = ui::Event::Mouse(ui::kEvMouseWheel, shown->MakeGlobal({0, 0}), 0);
    wheel.mouse.wheel = static_cast<std::int8_t>(turn);
    shown->HandleEvent(wheel);
  }
  program.Flush();
  program.desktop()->Destroy(placed);
  return 0;
}
