// The window that says what the program is waiting for while it opens the tables or does other
// slow work. The caller inserts it (it centres itself on the desktop) and destroys it when done.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace widgets {

class WaitWindow : public ui::Dialog {
 public:
  static constexpr int kMinWidth = 40;
  static constexpr int kHeight = 7;

  // `message` is code page 866. The window is kMinWidth wide, or the message's length + 4 when
  // that is more, kHeight high, titled "Wait please...", and can be neither moved nor closed.
  // The message stands on row 3, one row high, centred (left edge width/2 - length/2 - 1).
  explicit WaitWindow(std::string message);
};

}  // namespace widgets
