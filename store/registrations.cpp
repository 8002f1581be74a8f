/*
 * Registers two groups of stream types, each function passing one status along so that the first
 * failure skips the rest of its group and is what the caller gets.
 */
#include "store/registrations.h"

#include "store/card_list.h"
#include "store/card_list_types.h"
#include "store/card_mark.h"
#include "store/field_description.h"
#include "store/layout_button.h"
#include "store/lines_collection.h"
#include "store/plain_input_line.h"

namespace store {

streams::Status RegisterCardListTypes(streams::TypeRegistry& registry) {
  // Nothing here takes a registration back: if CardList fails, CardMark stays in the registry and
  // the view types are not tried.
  streams::Status status = RegisterCardMark(registry);
  if (status.ok()) status = RegisterCardList(registry);
  if (status.ok()) status = RegisterCardListViewTypes(registry);
  return status;
}

streams::Status RegisterSmallTypes(streams::TypeRegistry& registry) {
  streams::Status status = registry.Register<LayoutButton>(LayoutButton::kTypeId, "layout button");
  if (status.ok()) {
    status = registry.Register<PlainInputLine>(PlainInputLine::kTypeId, "plain input line");
  }
  if (status.ok()) status = RegisterLinesCollection(registry);
  if (status.ok()) {
    status = registry.Register<FieldDescription>(FieldDescription::kTypeId, "field description");
  }
  return status;
}

}  // namespace store
