#include "platform/ui/message_box.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/input_line.h"
#include "platform/ui/program.h"
#include "platform/ui/static_text.h"
#include "platform/ui/text_layout.h"

namespace ui {

namespace {

constexpr int kButtonWidth = 10;
constexpr int kButtonGap = 2;
// The text of a message box sits 3 columns in from the left edge and 2 from the right, 2 rows
// below the top edge and 3 above the bottom one (the buttons' rows and the frame).
constexpr int kTextMarginX = 5;
constexpr int kTextMarginY = 5;
// How far a box widens at a time once it has the whole height it may take.
constexpr int kWidenStep = 4;

// The widest run of bytes between spaces and line breaks.
int LongestWord(std::string_view text) {
  int longest = 0;
  int run = 0;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\x03') {
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  return longest;
}

// The bounds a box needs to show all of `text` wrapped at words: `bounds` when it fits there,
// else wider (to hold its longest word) and taller, then wider again, about the same centre and
// never past `limits` (all in screen coordinates). It never gets smaller than `bounds`.
Rect FitText(const Rect& bounds, std::string_view text, const Rect& limits) {
  const int max_w = std::max(bounds.Width(), limits.Width());
  const int max_h = std::max(bounds.Height(), limits.Height());
  int w = std::max(bounds.Width(), std::min(LongestWord(text) + kTextMarginX, max_w));
  int h = bounds.Height();
  const int all_lines = static_cast<int>(text.size()) + 1;
  for (;;) {
    const int needed =
        static_cast<int>(LayoutText(text, w - kTextMarginX, all_lines).size()) + kTextMarginY;
    if (needed <= h) break;
    h = std::min(needed, max_h);
    if (needed <= h || w >= max_w) break;
    w = std::min(max_w, w + kWidenStep);
  }
  int x = bounds.a.x - (w - bounds.Width()) / 2;
  int y = bounds.a.y - (h - bounds.Height()) / 2;
  x = std::max(limits.a.x, std::min(x, limits.b.x - w));
  y = std::max(limits.a.y, std::min(y, limits.b.y - h));
  return Rect(x, y, x + w, y + h);
}

// The screen cells the program runs dialogs in.
Rect HostOnScreen(const Program& program) {
  const Group* host =
      program.desktop() != nullptr ? static_cast<const Group*>(program.desktop()) : &program;
  return Rect(host->MakeGlobal(Point{0, 0}), host->MakeGlobal(host->size()));
}

std::string TitleOf(std::uint16_t flags) {
  switch (flags & 0x0003) {
    case kMfError:
      return "Error";
    case kMfInformation:
      return "Information";
    case kMfConfirmation:
      return "Confirm";
    default:
      return "Warning";
  }
}

// Screen coordinates to those of the group the program runs dialogs in.
Rect ToHost(const Program& program, Rect bounds) {
  const Group* host =
      program.desktop() != nullptr ? static_cast<const Group*>(program.desktop()) : &program;
  Point origin = host->MakeGlobal(Point{0, 0});
  return bounds.Move(-origin.x, -origin.y);
}

// A w x h rectangle centred on the screen.
Rect Centred(const Program& program, int w, int h) {
  int x = (program.back_end().Columns() - w) / 2;
  int y = (program.back_end().Rows() - h) / 2;
  return Rect(x, y, x + w, y + h);
}

std::uint16_t Run(Program& program, Dialog& dialog, View* focus) {
  if (focus != nullptr) dialog.SetCurrent(focus);
  return program.ExecuteDialog(&dialog);
}

}  // namespace

std::uint16_t MessageBoxRect(const Rect& asked, std::string_view text, std::uint16_t flags) {
  Program* program = Program::Instance();
  if (program == nullptr) return kCmCancel;
  const Rect bounds = FitText(asked, text, HostOnScreen(*program));
  Dialog dialog(ToHost(*program, bounds), TitleOf(flags));
  const int w = bounds.Width();
  const int h = bounds.Height();
  dialog.Insert(std::make_unique<StaticText>(Rect(3, 2, w - 2, h - 3), std::string(text)));

  struct Choice {
    std::uint16_t flag;
    const char* title;
    std::uint16_t command;
  };
  static constexpr Choice kChoices[] = {{kMfYesButton, "~Y~es", kCmYes},
                                        {kMfNoButton, "~N~o", kCmNo},
                                        {kMfOKButton, "O~K~", kCmOK},
                                        {kMfCancelButton, "Cancel", kCmCancel}};
  std::vector<const Choice*> chosen;
  for (const Choice& c : kChoices) {
    if ((flags & c.flag) != 0) chosen.push_back(&c);
  }
  const int n = static_cast<int>(chosen.size());
  const int total = n * kButtonWidth + (n > 0 ? (n - 1) * kButtonGap : 0);
  int x = std::max(1, (w - total) / 2);
  View* first = nullptr;
  for (const Choice* c : chosen) {
    std::uint8_t button_flags = first == nullptr ? kBfDefault : kBfNormal;
    View* b = dialog.Insert(std::make_unique<Button>(Rect(x, h - 3, x + kButtonWidth, h - 1),
                                                     c->title, c->command, button_flags));
    if (first == nullptr) first = b;
    x += kButtonWidth + kButtonGap;
  }
  return Run(*program, dialog, first);
}

std::uint16_t MessageBox(std::string_view text, std::uint16_t flags) {
  Program* program = Program::Instance();
  if (program == nullptr) return kCmCancel;
  return MessageBoxRect(Centred(*program, 40, 9), text, flags);
}

std::uint16_t InputBoxRect(const Rect& bounds, std::string_view title, std::string_view label,
                           std::string& text, int limit) {
  Program* program = Program::Instance();
  if (program == nullptr) return kCmCancel;
  Dialog dialog(ToHost(*program, bounds), std::string(title));
  const int w = bounds.Width();
  const int h = bounds.Height();
  const int label_end = std::min(w - 8, 3 + CStrLen(label));
  auto* input = dialog.Insert(std::make_unique<InputLine>(Rect(label_end + 1, 2, w - 3, 3), limit));
  dialog.Insert(std::make_unique<Label>(Rect(2, 2, label_end, 3), std::string(label), input));
  dialog.Insert(
      std::make_unique<Button>(Rect(w - 24, h - 3, w - 14, h - 1), "O~K~", kCmOK, kBfDefault));
  dialog.Insert(
      std::make_unique<Button>(Rect(w - 12, h - 3, w - 2, h - 1), "Cancel", kCmCancel, kBfNormal));
  input->SetText(text);
  std::uint16_t result = Run(*program, dialog, input);
  if (result == kCmOK) text = input->text();
  return result;
}

std::uint16_t InputBox(std::string_view title, std::string_view label, std::string& text,
                       int limit) {
  Program* program = Program::Instance();
  if (program == nullptr) return kCmCancel;
  return InputBoxRect(Centred(*program, 60, 8), title, label, text, limit);
}

}  // namespace ui
