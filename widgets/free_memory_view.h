// The one-line view in the bottom-right corner of the screen that shows how much memory the
// system has available. The application calls Refresh on every idle step; the view redraws only
// when the amount changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/view.h"

namespace widgets {

class FreeMemoryView : public ui::View {
 public:
  // Where the amount comes from, in bytes; os::FreeMemory by default.
  using Source = std::function<std::int64_t()>;

  explicit FreeMemoryView(const ui::Rect& bounds, Source source = {});

  // The amount shown at the last drawing (0 before the first).
  std::int64_t shown() const { return shown_; }

  // Reads the amount, remembers it and writes it right-aligned on a row of blanks in palette
  // entry 2 of the owner. The amount is shown in bytes when it fits the width, else in
  // kilobytes ("K"), megabytes ("M") or gigabytes ("G"), so the digits are never cut.
  void Draw() override;
  // Redraws when the amount differs from the one shown.
  void Refresh();

  // The text for `bytes` in `width` columns (without the padding).
  static std::string Format(std::int64_t bytes, int width);

 private:
  Source source_;
  std::int64_t shown_ = 0;
};

}  // namespace widgets
