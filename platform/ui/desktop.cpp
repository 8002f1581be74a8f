/*
 * Manages the background and the windows in front of it. Cascade and Tile collect the visible
 * tileable subviews and place them with Locate; HandleEvent reorders the selectable ones on the
 * next and previous commands. background_ points to a subview the group holds, and it is left out
 * of all three.
 */
#include "platform/ui/desktop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"

namespace ui {

Desktop::Desktop(const Rect& bounds)
    : Desktop(bounds, std::make_unique<Background>(Rect(Point{0, 0}, bounds.Size()))) {}

Desktop::Desktop(const Rect& bounds, std::unique_ptr<View> background) : Group(bounds) {
  SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  if (background != nullptr) background_ = Insert(std::move(background));
}

Desktop::Desktop(StreamLoadTag) : Group(Rect()) {}

void Desktop::SetBackground(std::unique_ptr<View> background) {
  // The pointer is nulled right after the view is destroyed, so a null argument leaves the desktop
  // without a background and without a stale pointer.
  if (background_ != nullptr) Destroy(background_);
  background_ = nullptr;
  if (background != nullptr) background_ = InsertBefore(std::move(background), nullptr);
}

namespace {

bool IsTileable(const View& v) {
  return v.GetState(kSfVisible) && (v.options() & kOfTileable) != 0;
}

}  // namespace

void Desktop::Cascade(const Rect& r) {
  std::vector<View*> windows;
  for (View* v : Subviews()) {
    if (v != background_ && IsTileable(*v)) windows.push_back(v);
  }
  if (windows.empty()) return;
  // The back-most window starts at the corner; each one in front of it one cell further in.
  int n = static_cast<int>(windows.size());
  Point min, max;
  windows.front()->SizeLimits(min, max);
  // The front window is the smallest, n - 1 cells short of r each way: four windows in 80 columns
  // leave it 77. If that is below its minimum, nothing moves.
  if (r.Width() - (n - 1) < min.x || r.Height() - (n - 1) < min.y) return;
  for (int i = 0; i < n; ++i) {
    View* w = windows[static_cast<std::size_t>(n - 1 - i)];
    Rect b = r;
    b.a.x += i;
    b.a.y += i;
    w->Locate(b);
  }
}

void Desktop::Tile(const Rect& r) {
  std::vector<View*> windows;
  for (View* v : Subviews()) {
    if (v != background_ && IsTileable(*v)) windows.push_back(v);
  }
  if (windows.empty()) return;
  int n = static_cast<int>(windows.size());
  // The most nearly square grid that holds n windows.
  int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  // Rounds up so a partly filled row counts: 5 windows give 3 columns and (5 + 3 - 1) / 3 = 2
  // rows.
  int rows = (n + cols - 1) / cols;
  if (tile_columns_first_) std::swap(cols, rows);
  if (r.Width() / cols < 1 || r.Height() / rows < 1) return;
  for (int i = 0; i < n; ++i) {
    int c = tile_columns_first_ ? i / rows : i % cols;
    int row = tile_columns_first_ ? i % rows : i / cols;
    // Multiplying before dividing spreads the remainder, and neighbours share an edge: 80 columns
    // in three parts split at 0, 26, 53 and 80, with no gap.
    Rect b(r.a.x + r.Width() * c / cols, r.a.y + r.Height() * row / rows,
           r.a.x + r.Width() * (c + 1) / cols, r.a.y + r.Height() * (row + 1) / rows);
    windows[static_cast<std::size_t>(i)]->Locate(b);
  }
}

void Desktop::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  if (event.what != kEvCommand) return;
  std::uint16_t c = event.message.command;
  if (c != kCmNext && c != kCmPrev) return;
  std::vector<View*> windows;  // front to back
  for (View* v : Subviews()) {
    if (v != background_ && v->GetState(kSfVisible) && (v->options() & kOfSelectable) != 0) {
      windows.push_back(v);
    }
  }
  if (windows.size() > 1 && Valid(kCmReleasedFocus)) {
    if (c == kCmNext) {
      windows.back()->MakeFirst();  // the one at the back comes to the front
    } else {
      // The front window goes to the back, just in front of the background.
      windows.front()->PutInFrontOf(background_ != nullptr ? background_ : Last());
      windows[1]->Select();
    }
  }
  // The command is used up even when there was nothing to cycle or Valid refused.
  ClearEvent(event);
}

void Desktop::Store(streams::Stream& stream) const {
  Group::Store(stream);
  StoreSubviewRef(stream, background_);
  stream.WriteU8(tile_columns_first_ ? 1 : 0);
}

std::unique_ptr<Desktop> Desktop::Load(streams::Stream& stream) {
  std::unique_ptr<Desktop> desktop(new Desktop(StreamLoadTag{}));
  desktop->LoadGroupFields(stream);
  // The reference stands for a subview, so the group's fields have to be read first, in the order
  // Store wrote them.
  desktop->background_ = desktop->LoadSubviewRef(stream);
  desktop->tile_columns_first_ = stream.ReadU8() != 0;
  return desktop;
}

}  // namespace ui
