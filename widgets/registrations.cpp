/*
 * Registers the types as a chain on one status: each later step runs only while it is ok, so a
 * failure skips the rest and reaches the caller unchanged. Nothing here undoes registrations made
 * before it.
 */
#include "widgets/registrations.h"

#include "model/lines_collection.h"
#include "widgets/field_description.h"
#include "widgets/layout_button.h"
#include "widgets/plain_input_line.h"

namespace widgets {

streams::Status RegisterSmallTypes(streams::TypeRegistry& registry) {
  streams::Status status = registry.Register<LayoutButton>(LayoutButton::kTypeId, "layout button");
  if (status.ok()) {
    status = registry.Register<PlainInputLine>(PlainInputLine::kTypeId, "plain input line");
  }
  if (status.ok()) status = model::RegisterLinesCollection(registry);
  if (status.ok()) {
    status = registry.Register<FieldDescription>(FieldDescription::kTypeId, "field description");
  }
  return status;
}

}  // namespace widgets
