/*
 * Shows a range of numbered items in one or more columns, filled top to bottom, and keeps one of
 * them focused. Keys, mouse and scroll bar messages become an item number, which FocusItemNum
 * clamps and FocusItem stores, scrolling it into view and moving the vertical bar. The bar's value
 * is the focused item, so its change message comes back through HandleEvent and causes the redraw.
 * The wheel works the other way: it moves the top item and pulls the focus along. Derived types
 * supply the texts through GetText.
 */
#include "platform/ui/list_viewer.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/program.h"

namespace ui {

namespace {

// active, inactive, focused, selected, divider: the list entries of a dialog's palette
constexpr Palette kListViewerPalette = "\x1A\x1A\x1B\x1C\x1D";

// Items one turn of the wheel scrolls a one-column list by.
constexpr int kWheelLines = 3;

}  // namespace

// Runs `store` with the wheel bit taken out of the event mask, so the bit never reaches the
// stream; LoadListViewerFields sets it again.
void StoreWithClassicEventMask(const View& view, const std::function<void()>& store) {
  // The view is not const itself, only this path to it; its mask is back before we return.
  View& self = const_cast<View&>(view);
  const std::uint16_t mask = self.event_mask();
  self.SetEventMask(static_cast<std::uint16_t>(mask & ~kEvMouseWheel));
  store();
  self.SetEventMask(mask);
}

// At least one column is kept because the column count is a divisor. Broadcasts must be enabled
// for the scroll bars' messages to arrive. SetSteps comes last, as it uses the bars and the column
// count.
ListViewer::ListViewer(const Rect& bounds, int columns, ScrollBar* h_scroll_bar,
                       ScrollBar* v_scroll_bar)
    : View(bounds),
      h_scroll_bar_(h_scroll_bar),
      v_scroll_bar_(v_scroll_bar),
      columns_(std::max(1, columns)) {
  SetOptions(options() | kOfFirstClick | kOfSelectable);
  SetEventMask(event_mask() | kEvBroadcast | kEvMouseWheel);
  SetSteps();
}

// Never 0, even in a view without height: other methods divide by it.
int ListViewer::Rows() const { return std::max(1, size().y); }

// The width includes the divider. A view 20 wide with 2 columns gives 20 / 2 + 1 = 11, so the last
// divider falls just past the right edge. The added 1 also keeps ItemAt from dividing by 0.
int ListViewer::ColumnWidth() const { return std::max(0, size().x) / columns_ + 1; }

// With 5 rows, columns 11 wide and top item 10, the point (12, 2) is 2 + 5 * 1 + 10 = item 17. The
// result may lie past the range, so callers pass it through FocusItemNum.
int ListViewer::ItemAt(Point local) const {
  return local.y + Rows() * (local.x / ColumnWidth()) + top_item_;
}

void ListViewer::SetSteps() {
  if (v_scroll_bar_ != nullptr) {
    // In a single column a page is one row short of the view, which leaves a row of overlap.
    v_scroll_bar_->SetStep(columns_ == 1 ? std::max(1, size().y - 1) : PageSize(), 1);
  }
  if (h_scroll_bar_ != nullptr) h_scroll_bar_->SetStep(std::max(1, size().x / columns_), 1);
}

std::string ListViewer::GetText(int, int) const { return {}; }

bool ListViewer::IsSelected(int item) const { return item == focused_; }

// Scrolls no further than needed. With 5 rows and item 12 below the view, one column gets top 12 -
// 5 + 1 = 8. Two columns get 12 - 2 - 5 = 5, so item 12's column becomes the last one shown and
// the top stays at the start of a column.
void ListViewer::ScrollToFocused() {
  if (focused_ < top_item_) {
    top_item_ = columns_ == 1 ? focused_ : focused_ - focused_ % Rows();
  } else if (focused_ >= top_item_ + PageSize()) {
    top_item_ = columns_ == 1 ? focused_ - Rows() + 1
                              : focused_ - focused_ % Rows() - Rows() * (columns_ - 1);
  }
  top_item_ = std::max(0, top_item_);
}

// Does not check the item; use FocusItemNum for a number that may be out of range. focused_ is set
// before the bar moves, so the handler of the bar's message finds them equal and does not focus
// again.
void ListViewer::FocusItem(int item) {
  focused_ = item;
  ScrollToFocused();
  if (v_scroll_bar_ != nullptr) {
    v_scroll_bar_->SetValue(item);
  } else {
    DrawView();
  }
}

// Callers rely on the clamp and pass numbers such as -1 or one past the end. An empty list is left
// alone, as it has no valid item.
void ListViewer::FocusItemNum(int item) {
  if (range_ <= 0) return;
  FocusItem(std::clamp(item, 0, range_ - 1));
}

void ListViewer::SelectItem(int) { Message(owner(), kEvBroadcast, kCmListItemSelected, this); }

// The focus is corrected before the scrolling and the bar, which both use it: cutting 10 items to
// 4 with item 7 focused moves the focus to 3. The bar's maximum is the last item's number, not the
// count.
void ListViewer::SetRange(int range) {
  range_ = std::max(0, range);
  if (focused_ >= range_) focused_ = std::max(0, range_ - 1);
  ScrollToFocused();
  if (v_scroll_bar_ != nullptr) {
    v_scroll_bar_->SetParams(focused_, 0, std::max(0, range_ - 1), v_scroll_bar_->page_step(),
                             v_scroll_bar_->arrow_step());
  } else {
    DrawView();
  }
}

void ListViewer::ScrollToItem(int item) {
  // The last top item that still fills the view: one row per step in a single column, a whole
  // column per step otherwise, as FocusItem scrolls.
  int last_top = std::max(0, range_ - Rows());
  if (columns_ > 1) {
    const int last = std::max(0, range_ - 1);
    // With 23 items, 5 rows and 2 columns the last item is 22, and 22 - 2 - 5 = 15 is the last
    // top.
    last_top = std::max(0, last - last % Rows() - Rows() * (columns_ - 1));
    item -= item % Rows();
  }
  top_item_ = std::clamp(item, 0, last_top);
  // A focus left outside the shown items moves to the nearest shown one, so FocusItem has no
  // reason to scroll back. The range test matters: with no items the clamp's upper bound would be
  // below its lower one.
  if (range_ > 0 && (focused_ < top_item_ || focused_ >= top_item_ + PageSize())) {
    FocusItem(std::clamp(focused_, top_item_, std::min(range_, top_item_ + PageSize()) - 1));
  }
  DrawView();
}

bool ListViewer::ShowMarkers() {
  return Program::Instance() != nullptr &&
         Program::Instance()->screen_mode() == ScreenMode::kMonochrome;
}

void ListViewer::Draw() {
  const bool active = GetState(kSfSelected | kSfActive);
  const std::uint8_t normal_color = MapColor(active ? 1 : 2);
  const std::uint8_t focused_color = MapColor(3);
  const std::uint8_t selected_color = MapColor(4);
  const std::uint8_t divider_color = MapColor(5);
  const int column_width = ColumnWidth();
  // The horizontal bar's value is the number of characters cut from the left of each text.
  const int indent = h_scroll_bar_ != nullptr ? std::max(0, h_scroll_bar_->value()) : 0;
  const bool markers = ShowMarkers();

  for (int row = 0; row < size().y; ++row) {
    DrawBuffer line(size().x);
    for (int column = 0; column < columns_; ++column) {
      const int item = column * Rows() + row + top_item_;
      const int cell = column * column_width;
      std::uint8_t color = normal_color;
      // Index of the left marker, with the right one next to it: 0 focused, 2 selected, 4 neither.
      int marker = 4;
      // An empty list still has focused_ at 0, so without the range test its blank first row would
      // be highlighted.
      if (active && item == focused_ && range_ > 0) {
        color = focused_color;
        SetCursor(cell + 1, row);
        marker = 0;
      } else if (item < range_ && IsSelected(item)) {
        color = selected_color;
        marker = 2;
      }
      line.MoveChar(cell, ' ', color, column_width);
      if (item < range_) {
        // Asks for `indent` characters more than the cell holds, since that many are erased next.
        std::string text = GetText(item, column_width + indent);
        text.erase(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(indent)));
        // Two cells go to the leading blank and the divider. Below width 2 the subtraction would
        // turn negative and become a huge size.
        if (column_width >= 2) text.resize(std::min<std::size_t>(text.size(), column_width - 2));
        line.MoveStr(cell + 1, text, color);
        if (markers) {
          line.PutChar(cell, kMarkers[marker]);
          line.PutChar(cell + column_width - 2, kMarkers[marker + 1]);
        }
      }
      line.MoveChar(cell + column_width - 1, kDivider, divider_color, 1);
    }
    WriteLine(0, row, size().x, 1, line);
  }
}

void ListViewer::HandleMouseDown(Event& event) {
  // Saved now because MouseEvent overwrites the event while the button is held.
  const bool double_click = event.mouse.double_click;
  int old_item = focused_;
  int new_item = MouseInView(event.mouse.where) ? ItemAt(MakeLocal(event.mouse.where)) : old_item;
  do {
    // The item found at the end of one pass is focused at the start of the next; the call after
    // the loop handles the last one.
    if (new_item != old_item) {
      FocusItemNum(new_item);
      DrawView();
    }
    old_item = new_item;
    const Point local = MakeLocal(event.mouse.where);
    if (MouseInView(event.mouse.where)) {
      new_item = ItemAt(local);
    } else if (event.what == kEvMouseAuto) {
      // Held outside the view: scroll towards the mouse, one row (or column) per repeat.
      if (columns_ == 1) {
        if (local.y < 0) new_item = focused_ - 1;
        if (local.y >= size().y) new_item = focused_ + 1;
      } else if (local.x < 0) {
        new_item = focused_ - Rows();
      } else if (local.x >= size().x) {
        new_item = focused_ + Rows();
      } else if (local.y < 0) {
        // Above or below a multi-column list the focus goes to the end of its own column: with 5
        // rows, item 12 goes to 10 or 14.
        new_item = focused_ - focused_ % Rows();
      } else if (local.y >= size().y) {
        new_item = focused_ - focused_ % Rows() + Rows() - 1;
      }
    }
  } while (MouseEvent(event, kEvMouseMove | kEvMouseAuto));
  FocusItemNum(new_item);
  DrawView();
  // The test keeps a double click in an empty list from selecting item 0.
  if (double_click && focused_ < range_) SelectItem(focused_);
  ClearEvent(event);
}

void ListViewer::HandleWheel(Event& event) {
  const int step = columns_ == 1 ? kWheelLines : Rows();
  // With one column, top item 6 and wheel -1 the new top is 6 - 3 = 3; ScrollToItem clamps it at
  // the ends.
  ScrollToItem(top_item_ + event.mouse.wheel * step);
  ClearEvent(event);
}

// Keys not handled here, including Left and Right in a single column, return with the event
// uncleared, so it stays available to others. Home and End stay within the shown page; Ctrl+PgUp
// and Ctrl+PgDn go to the ends of the list.
void ListViewer::HandleKey(Event& event) {
  int new_item;
  switch (event.key_down.key_code) {
    case kKeyUp:
      new_item = focused_ - 1;
      break;
    case kKeyDown:
      new_item = focused_ + 1;
      break;
    case kKeyRight:
      if (columns_ == 1) return;
      new_item = focused_ + Rows();
      break;
    case kKeyLeft:
      if (columns_ == 1) return;
      new_item = focused_ - Rows();
      break;
    case kKeyPgDn:
      new_item = focused_ + PageSize();
      break;
    case kKeyPgUp:
      new_item = focused_ - PageSize();
      break;
    case kKeyHome:
      new_item = top_item_;
      break;
    case kKeyEnd:
      new_item = top_item_ + PageSize() - 1;
      break;
    case kKeyCtrlPgDn:
      new_item = range_ - 1;
      break;
    case kKeyCtrlPgUp:
      new_item = 0;
      break;
    default:
      return;
  }
  FocusItemNum(new_item);
  DrawView();
  ClearEvent(event);
}

void ListViewer::HandleEvent(Event& event) {
  View::HandleEvent(event);
  switch (event.what) {
    case kEvMouseDown:
      HandleMouseDown(event);
      break;
    case kEvMouseWheel:
      HandleWheel(event);
      break;
    case kEvKeyDown:
      HandleKey(event);
      break;
    case kEvBroadcast:
      if ((options() & kOfSelectable) == 0) break;
      // A missing bar is a null pointer too, so a null sender would match it below.
      if (event.message.info_ptr == nullptr) break;
      if (event.message.command == kCmScrollBarClicked &&
          (event.message.info_ptr == h_scroll_bar_ || event.message.info_ptr == v_scroll_bar_)) {
        Select();
      } else if (event.message.command == kCmScrollBarChanged) {
        if (event.message.info_ptr == v_scroll_bar_) {
          // FocusItem moved the bar itself: the item is focused already.
          if (v_scroll_bar_->value() != focused_) FocusItemNum(v_scroll_bar_->value());
          DrawView();
        } else if (event.message.info_ptr == h_scroll_bar_) {
          // No state to update: Draw reads the bar's value itself.
          DrawView();
        }
      }
      break;
    default:
      break;
  }
}

// The base class goes first, so GetState sees the new state. The bars show only while the list is
// both active and visible.
void ListViewer::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  if ((mask & (kSfSelected | kSfActive | kSfVisible)) == 0) return;
  const bool show = GetState(kSfActive) && GetState(kSfVisible);
  for (ScrollBar* bar : {h_scroll_bar_, v_scroll_bar_}) {
    if (bar == nullptr) continue;
    if (show) {
      bar->Show();
    } else {
      bar->Hide();
    }
  }
  DrawView();
}

void ListViewer::ChangeBounds(const Rect& bounds) {
  View::ChangeBounds(bounds);
  if (h_scroll_bar_ != nullptr) {
    h_scroll_bar_->SetStep(std::max(1, size().x / columns_), h_scroll_bar_->arrow_step());
  }
  if (v_scroll_bar_ != nullptr) v_scroll_bar_->SetStep(Rows(), v_scroll_bar_->arrow_step());
  // A smaller view can leave the focus outside: going from 10 rows to 5 with top 0 and item 7
  // focused gives top 3.
  ScrollToFocused();
}

Palette ListViewer::GetPalette() const { return kListViewerPalette; }

// LoadListViewerFields reads these fields in the same order, so a change here needs the same
// change there.
void ListViewer::Store(streams::Stream& stream) const {
  StoreWithClassicEventMask(*this, [&] { View::Store(stream); });
  WritePeerRef(stream, *this, h_scroll_bar_);
  WritePeerRef(stream, *this, v_scroll_bar_);
  stream.WriteI16(static_cast<std::int16_t>(columns_));
  stream.WriteI16(static_cast<std::int16_t>(top_item_));
  stream.WriteI16(static_cast<std::int16_t>(focused_));
  stream.WriteI16(static_cast<std::int16_t>(range_));
}

void ListViewer::LoadListViewerFields(streams::Stream& stream) {
  LoadViewFields(stream);
  SetEventMask(event_mask() | kEvMouseWheel);
  ReadPeerRef(stream, &h_scroll_bar_);
  ReadPeerRef(stream, &v_scroll_bar_);
  columns_ = std::max<int>(1, stream.ReadI16());
  top_item_ = std::max<int>(0, stream.ReadI16());
  focused_ = stream.ReadI16();
  range_ = std::max<int>(0, stream.ReadI16());
  // Clamped only once the range is known; a stored -1 becomes 0.
  focused_ = std::clamp(focused_, 0, std::max(0, range_ - 1));
}

// The bounds and single column are placeholders that the stored fields replace.
std::unique_ptr<ListViewer> ListViewer::Load(streams::Stream& stream) {
  auto viewer = std::make_unique<ListViewer>(Rect(), 1, nullptr, nullptr);
  viewer->LoadListViewerFields(stream);
  return viewer;
}

}  // namespace ui
