// The program's own menu bar type: the menu bar stored in "Morvalen.mnu" stands under stream type
// 741 in the framework menu bar's layout (40) and behaves as the framework's menu bar; its
// drop-down menus are the framework's menu boxes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/menu_bar.h"

namespace widgets {

class ProgramMenuBar : public ui::MenuBar {
 public:
  static constexpr std::uint16_t kTypeId = 741;

  using MenuBar::MenuBar;
  static std::unique_ptr<ProgramMenuBar> Load(streams::Stream& stream);

  std::uint16_t TypeId() const override { return kTypeId; }
};

// Enters ProgramMenuBar (741) into `registry`; DuplicateType when the id is taken.
[[nodiscard]] streams::Status RegisterProgramMenuBar(streams::TypeRegistry& registry);

}  // namespace widgets
