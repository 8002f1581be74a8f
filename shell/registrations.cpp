#include "shell/registrations.h"

#include "cards/card_fields_dialog.h"
#include "cards/card_record.h"
#include "cards/menu_bar_741.h"
#include "cards/number_input_line.h"
#include "platform/streams/collection.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/editor_window.h"
#include "platform/ui/list_types.h"
#include "shell/hint_status_line.h"
#include "store/registrations.h"
#include "store/topic_outline.h"

namespace shell {

namespace {

using Step = streams::Status (*)(streams::TypeRegistry&);

streams::Status RegisterStringList(streams::TypeRegistry& registry) {
  return registry.Register<streams::StringList>(streams::StringList::kTypeId, "string list");
}

// The collections other than the string list, which stands earlier in the order.
streams::Status RegisterRemainingCollections(streams::TypeRegistry& registry) {
  streams::Status status =
      registry.Register<streams::Collection>(streams::Collection::kTypeId, "collection");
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
  streams::Status status = cards::RegisterCardRecord(registry);
  if (status.ok()) status = cards::RegisterCardFieldsDialog(registry);
  if (status.ok()) status = cards::RegisterNumberInputLine(registry);
  return status;
}

constexpr Step kOrder[] = {
    ui::RegisterCoreTypes,
    ui::RegisterControlTypes,
    cards::RegisterMenuBar741,
    RegisterHintStatusLine,
    RegisterStringList,
    store::RegisterCardListTypes,
    RegisterCardTypes,
    store::RegisterSmallTypes,
    store::RegisterTopicOutlineTypes,
    // The help file's records are read by the help reader alone and are not registered.
    RegisterRemainingCollections,
    ui::RegisterListTypes,
    ui::RegisterEditorTypes,
};

}  // namespace

streams::Status RegisterProgramTypes(streams::TypeRegistry& registry) {
  for (Step step : kOrder) {
    streams::Status status = step(registry);
    if (!status.ok()) return status;
  }
  return streams::Status::Ok();
}

}  // namespace shell
