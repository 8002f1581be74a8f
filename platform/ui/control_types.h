// Stream registration of the controls: every control type under its classic type id, so that
// dialogs, menus and status lines stored in resource files load.
#pragma once

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace ui {

// Registers scroll bar 3, scroller 4, input line 11, button 12, cluster 13, radio buttons 14,
// check boxes 15, static text 17, label 18, history 19, param text 20, multi-state check boxes
// 27, menu bar 40, menu box 41, status line 42, pop-up menu 43 and the validators 80-83.
// Stops at the first id already registered and returns its DuplicateType status.
streams::Status RegisterControlTypes(streams::TypeRegistry& registry);

}  // namespace ui
