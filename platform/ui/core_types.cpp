/*
 * Enters the core view classes into a stream type registry, each under its own kTypeId and a short
 * name. The registrations do not depend on one another, so a failure does not stop those after it.
 */
#include "platform/ui/core_types.h"

#include "platform/ui/background.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/group.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {

streams::Status RegisterCoreTypes(streams::TypeRegistry& registry) {
  streams::Status first;
  // Keeps the first failure: later errors are dropped and a later success does not hide it.
  auto keep = [&first](streams::Status s) {
    if (first.ok() && !s.ok()) first = s;
  };
  keep(registry.Register<View>(View::kTypeId, "view"));
  keep(registry.Register<Frame>(Frame::kTypeId, "frame"));
  keep(registry.Register<Group>(Group::kTypeId, "group"));
  keep(registry.Register<Window>(Window::kTypeId, "window"));
  keep(registry.Register<Dialog>(Dialog::kTypeId, "dialog"));
  keep(registry.Register<Background>(Background::kTypeId, "background"));
  keep(registry.Register<Desktop>(Desktop::kTypeId, "desktop"));
  return first;
}

}  // namespace ui
