/*
 * Registers the list views with the stream registry and reports the first failure.
 */
#include "platform/ui/list_types.h"

#include "platform/ui/list_box.h"
#include "platform/ui/list_viewer.h"
#include "platform/ui/outline.h"

namespace ui {

streams::Status RegisterListTypes(streams::TypeRegistry& registry) {
  streams::Status first;
  // Every registration runs while this list is built, before any status is examined.
  for (streams::Status s : {registry.Register<ListViewer>(ListViewer::kTypeId, "list viewer"),
                            registry.Register<ListBox>(ListBox::kTypeId, "list box"),
                            registry.Register<Outline>(Outline::kTypeId, "outline")}) {
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

}  // namespace ui
