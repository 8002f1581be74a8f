/*
 * Fills a type registry so that objects in the resource files can be rebuilt from their type ids.
 * RegisterProgramTypes walks a fixed table of steps that share one signature, and the local
 * helpers give single types or small groups that same shape. It must run before the first resource
 * is loaded through the registry.
 */
#include "shell/registrations.h"

#include "browse/card_list_types.h"
#include "browse/topic_outline.h"
#include "model/card_record.h"
#include "platform/streams/collection.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/editor_window.h"
#include "platform/ui/list_types.h"
#include "shell/hint_status_line.h"
#include "widgets/card_fields_dialog.h"
#include "widgets/number_input_line.h"
#include "widgets/program_menu_bar.h"
#include "widgets/registrations.h"

namespace shell {

namespace {

using Step = streams::Status (*)(streams::TypeRegistry&);

// A step of its own, so that the string list can take its place in the table ahead of the other
// collections.
streams::Status RegisterStringList(streams::TypeRegistry& registry) {
  return registry.Register<streams::StringList>(streams::StringList::kTypeId, "string list");
}

// The collections other than the string list, which stands earlier in the order.
streams::Status RegisterRemainingCollections(streams::TypeRegistry& registry) {
  streams::Status status =
      registry.Register<streams::Collection>(streams::Collection::kTypeId, "collection");
  // Each registration runs only if the one before succeeded, so the returned status is that of the
  // first failure and is not overwritten by a later success.
  if (status.ok()) {
    status = registry.Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                          "string collection");
  }
  if (status.ok()) {
    status = registry.Register<streams::StrCollection>(streams::StrCollection::kTypeId,
                                                       "str collection");
  }
  return status;
}

// The card layer's own types: the card 12001, the card fields dialog 2002 and the number input
// line 2003.
streams::Status RegisterCardTypes(streams::TypeRegistry& registry) {
  streams::Status status = model::RegisterCardRecord(registry);
  if (status.ok()) status = widgets::RegisterCardFieldsDialog(registry);
  if (status.ok()) status = widgets::RegisterNumberInputLine(registry);
  return status;
}

// The array's order is the order of registration. A type belongs to one step only, since a second
// registration of its id stops the start-up. The entries are plain function pointers, so a step
// can carry no state besides the registry it is given.
constexpr Step kOrder[] = {
    ui::RegisterCoreTypes,
    ui::RegisterControlTypes,
    widgets::RegisterProgramMenuBar,
    RegisterHintStatusLine,
    RegisterStringList,
    browse::RegisterCardListTypes,
    RegisterCardTypes,
    widgets::RegisterSmallTypes,
    browse::RegisterTopicOutlineTypes,
    // The help file's records are read by the help reader alone and are not registered.
    RegisterRemainingCollections,
    ui::RegisterListTypes,
    ui::RegisterEditorTypes,
};

}  // namespace

streams::Status RegisterProgramTypes(streams::TypeRegistry& registry) {
  for (Step step : kOrder) {
    streams::Status status = step(registry);
    // The first failure ends the walk. Types registered by earlier steps stay in the registry, so
    // the caller must not go on with it as if it were complete; main ends the program with 70.
    if (!status.ok()) return status;
  }
  return streams::Status::Ok();
}

}  // namespace shell
