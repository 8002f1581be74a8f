// A list viewer: a view of `range` items in one or more columns, one of them focused, scrolled
// so that the focused item shows, with optional scroll bars (siblings). It knows nothing of the
// items themselves: derived views say what item i reads (GetText) and whether it counts as
// selected (IsSelected), and may draw it all themselves.
//
// Layout: column width = width / columns + 1; item c * height + r + top_item() shows in row r
// of column c, from column c * column width + 1; the last cell of each column is a divider
// (0xB3). Colours, through the palette: 1 normal (active), 2 normal (inactive), 3 focused,
// 4 selected, 5 divider. The focused colour shows only while the view is active and selected;
// otherwise the focused item counts as selected. On monochrome screens the focused and selected
// items carry markers at both ends of their cells, since colours cannot tell them apart.
//
// Keys: Up, Down, PgUp, PgDn (a page is all columns), Home and End (first and last item shown),
// Ctrl+PgUp and Ctrl+PgDn (first and last item), Left and Right (a column back or on; multi-
// column lists only). The mouse focuses the item under it, a drag follows it (scrolling when
// it leaves the view), a double click selects the focused item, the wheel scrolls. Selecting
// an item (SelectItem) tells the owner by a kCmListItemSelected broadcast (info: this view).
//
// The vertical scroll bar's value is the focused item; the horizontal one's value is how many
// characters of each text are skipped.
//
// Stored form (type 5): view fields, the horizontal and vertical bars as peer references,
// columns 2, top item 2, focused 2, range 2.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/scroll_bar.h"
#include "platform/ui/view.h"

namespace ui {

class ListViewer : public View {
 public:
  static constexpr std::uint16_t kTypeId = 5;

  // Marker pairs for monochrome screens, put at a cell's first and last-but-one column:
  // focused (0, 1), selected (2, 3), other items (4, 5).
  static constexpr std::array<std::uint8_t, 6> kMarkers = {0x10, 0x11, 0x1A, 0x1B, ' ', ' '};
  static constexpr std::uint8_t kDivider = 0xB3;

  // The bars (siblings, not owned) may be null. columns is at least 1.
  ListViewer(const Rect& bounds, int columns, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar);
  static std::unique_ptr<ListViewer> Load(streams::Stream& stream);

  int columns() const { return columns_; }
  int top_item() const { return top_item_; }
  int focused() const { return focused_; }
  int range() const { return range_; }
  ScrollBar* h_scroll_bar() const { return h_scroll_bar_; }
  ScrollBar* v_scroll_bar() const { return v_scroll_bar_; }

  // The text of item `item`, at most max_length characters. The default has none.
  virtual std::string GetText(int item, int max_length) const;
  // Whether the item shows as selected; the default: it is the focused one.
  virtual bool IsSelected(int item) const;
  // Makes `item` the focused item and scrolls it into view; the vertical bar follows.
  virtual void FocusItem(int item);
  // FocusItem with `item` kept within the range; nothing with an empty range.
  void FocusItemNum(int item);
  // Reports the item as chosen: a kCmListItemSelected broadcast to the owner.
  virtual void SelectItem(int item);
  // The number of items; the focused item stays within it, and the vertical bar's range follows.
  virtual void SetRange(int range);
  // Scrolls so that `item` is the first one shown (kept within the range), focusing the first
  // item shown when the focused one would leave the view.
  void ScrollToItem(int item);

  // True when the markers show: the running program's screen is monochrome.
  static bool ShowMarkers();

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  void ChangeBounds(const Rect& bounds) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  // Reads what ListViewer::Store wrote; stored counts out of bounds (no columns, a focused or top
  // item outside the range) are brought back inside.
  void LoadListViewerFields(streams::Stream& stream);

  // Rows of the view, at least 1, so that damaged sizes cannot divide by zero.
  int Rows() const;
  // Columns on screen of one list column, divider included.
  int ColumnWidth() const;
  // Items shown at once.
  int PageSize() const { return Rows() * columns_; }
  // The item shown at a cell of the view (it may lie past the range).
  int ItemAt(Point local) const;

 private:
  void HandleMouseDown(Event& event);
  void HandleWheel(Event& event);
  void HandleKey(Event& event);
  // Moves top_item_ so that the focused item shows.
  void ScrollToFocused();
  void SetSteps();

  ScrollBar* h_scroll_bar_;  // siblings, not owned
  ScrollBar* v_scroll_bar_;
  int columns_;
  int top_item_ = 0;
  int focused_ = 0;
  int range_ = 0;
};

// The wheel bit of the event mask (kEvMouseWheel) is ours: classic data never holds it. The list
// views take the wheel whatever their stored mask says, and store their mask without it, so a
// stored view reads back byte for byte. Runs `store` (which writes the view's fields) with the
// bit cleared.
void StoreWithClassicEventMask(const View& view, const std::function<void()>& store);

}  // namespace ui
