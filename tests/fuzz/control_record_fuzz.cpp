// Control records (buttons, input lines with validators, clusters, menus, status lines, ...)
// through the registry: arbitrary bytes fail with a status or give a control that can be stored
// again and drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/desktop.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"

namespace {

const streams::TypeRegistry& ControlRegistry() {
  static const streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry();
    if (!streams::RegisterCollectionTypes(*r).ok() || !ui::RegisterCoreTypes(*r).ok() ||
        !ui::RegisterControlTypes(*r).ok()) {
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
  in.set_registry(ControlRegistry());
  std::unique_ptr<ui::View> view = in.ReadObjectAs<ui::View>();
  if (view == nullptr) return 0;
  streams::MemoryStream out;
  out.WriteObject(*view);
  // Drawing is where damaged numbers would show: sizes are capped so one input stays quick.
  ui::Point s = view->size();
  if (s.x < 0 || s.y < 0 || s.x > 200 || s.y > 60) return 0;
  ui::Program& program = HeadlessProgram();
  ui::View* shown = program.desktop()->Insert(std::move(view));
  shown->DrawView();
  program.Flush();
  program.desktop()->Destroy(shown);
  return 0;
}
