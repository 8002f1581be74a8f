/*
 * Writes the dialog's own data first, then one reference per entry of references_, null entries
 * included.
 */
#include "tools/vantres/stored_views.h"

#include "platform/streams/stream.h"
#include "platform/ui/group.h"

namespace vantres {

void ReferencingDialog::Store(streams::Stream& stream) const {
  ui::Dialog::Store(stream);
  for (const ui::View* view : references_) StoreSubviewRef(stream, view);
}

}  // namespace vantres
