/*
 * Loads a menu bar through the framework's menu reader and registers its type, so that a stream
 * can create one.
 */
#include "widgets/program_menu_bar.h"

namespace widgets {

std::unique_ptr<ProgramMenuBar> ProgramMenuBar::Load(streams::Stream& stream) {
  auto bar = std::make_unique<ProgramMenuBar>(ui::Rect(), nullptr);
  bar->LoadMenuView(stream);
  return bar;
}

streams::Status RegisterProgramMenuBar(streams::TypeRegistry& registry) {
  return registry.Register<ProgramMenuBar>(ProgramMenuBar::kTypeId, "program menu bar");
}

}  // namespace widgets
