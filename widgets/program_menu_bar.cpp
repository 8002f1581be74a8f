#include "widgets/program_menu_bar.h"

namespace widgets {

std::unique_ptr<MenuBar741> MenuBar741::Load(streams::Stream& stream) {
  auto bar = std::make_unique<MenuBar741>(ui::Rect(), nullptr);
  bar->LoadMenuView(stream);
  return bar;
}

streams::Status RegisterMenuBar741(streams::TypeRegistry& registry) {
  return registry.Register<MenuBar741>(MenuBar741::kTypeId, "program menu bar");
}

}  // namespace widgets
