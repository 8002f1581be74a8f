// The About dialog (command 4015), shown once at start-up before anything else.
#pragma once

#include <memory>

#include "platform/ui/dialog.h"

namespace shell {

// 50 x 13, titled "About", centred on the screen: eight lines of text (the title, the version,
// the makers) over a default "O~K" button at columns 20-30, rows 10-12.
std::unique_ptr<ui::Dialog> MakeAboutDialog();

}  // namespace shell
