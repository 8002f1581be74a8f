/*
 * Shows cards in columns and keeps three things in step: the card list, one mark byte per card and
 * a running count of marked cards. The list box owns the list, while cards_ is a typed pointer to
 * the same object. A card's position in the list is also its index in marks_, so inserting or
 * removing a card changes both, then sets the range, then the focus. Focusing through this class's
 * FocusItem also sends the title and count to the status lines; insertion and removal call the
 * list box's version directly and send nothing.
 */
#include "mover/card_list_pane.h"

#include <algorithm>

#include "platform/ui/draw_buffer.h"
#include "platform/ui/key_codes.h"

namespace mover {

CardListPane::CardListPane(const ui::Rect& bounds, int columns, ui::ScrollBar* v_scroll_bar)
    : ListBox(bounds, columns, v_scroll_bar) {}

// The list goes with the list box; the card set after it, as the list refers to its cursor only.
CardListPane::~CardListPane() = default;

int CardListPane::item_count() const {
  return cards_ != nullptr ? static_cast<int>(cards_->size()) : 0;
}

std::string CardListPane::CountText(int count) {
  return std::string(1, '\x03') + std::to_string(count) + "  topics selected";
}

void CardListPane::ReplaceList(std::unique_ptr<model::CardList> list) {
  marks_.clear();
  marked_count_ = 0;
  // Taken before the move below, which leaves `list` empty.
  cards_ = list.get();
  if (cards_ != nullptr) marks_.assign(cards_->size(), kUnmarked);
  // The list box counts only its own kinds of list; the range is the card count.
  ListBox::NewList(std::move(list));
  SetRange(item_count());
  if (range() > 0) FocusItem(0);
  DrawView();
}

void CardListPane::NewList(std::unique_ptr<streams::Streamable> list) {
  std::unique_ptr<model::CardList> cards;
  // Ownership is released only once the type is known; a list of another kind stays in `list` and
  // is destroyed on return.
  if (dynamic_cast<model::CardList*>(list.get()) != nullptr) {
    cards.reset(static_cast<model::CardList*>(list.release()));
  }
  ReplaceList(std::move(cards));
}

std::uint8_t CardListPane::MarkOf(int item) const {
  // Draw relies on this for the blank cells past the last card.
  if (item < 0 || static_cast<std::size_t>(item) >= marks_.size()) return kUnmarked;
  return marks_[static_cast<std::size_t>(item)];
}

bool CardListPane::SetMarked(int item, bool marked) {
  if (item < 0 || static_cast<std::size_t>(item) >= marks_.size()) return false;
  std::uint8_t& mark = marks_[static_cast<std::size_t>(item)];
  // The count moves only when the mark really changes, so marking a marked card again does not
  // count it twice.
  if ((mark == kMarked) != marked) marked_count_ += marked ? 1 : -1;
  mark = marked ? kMarked : kUnmarked;
  return true;
}

void CardListPane::ClearMarks() {
  std::fill(marks_.begin(), marks_.end(), kUnmarked);
  marked_count_ = 0;
  DrawView();
  UpdateStatusLines();
}

bool CardListPane::RemoveItem(int item) {
  if (cards_ == nullptr || item < 0 || item >= item_count()) return false;
  // Unmarking first takes a marked card out of the count while its mark still exists.
  SetMarked(item, false);
  cards_->Remove(static_cast<std::size_t>(item));
  marks_.erase(marks_.begin() + item);
  // With the focus on 5, removing card 2 gives 4, the same card. Removing card 5 itself keeps 5,
  // now the next card, or 4 after the clamp if it was the last.
  const int focus = focused() > item ? focused() - 1 : focused();
  SetRange(item_count());
  if (range() > 0) ListBox::FocusItem(std::clamp(focus, 0, range() - 1));
  DrawView();
  return true;
}

bool CardListPane::InsertCard(std::unique_ptr<model::CardRecord>& card) {
  if (cards_ == nullptr || card == nullptr) return false;
  const model::CardList::InsertResult result = cards_->Insert(card);
  if (!result.inserted) return false;
  marks_.insert(marks_.begin() + static_cast<std::ptrdiff_t>(result.index), kUnmarked);
  // With the focus on 3, a card inserted at 3 pushes it to 4, and one inserted at 4 leaves it. An
  // empty list has no focused card to follow.
  const int focus =
      range() > 0 && static_cast<int>(result.index) <= focused() ? focused() + 1 : focused();
  SetRange(item_count());
  ListBox::FocusItem(std::clamp(focus, 0, range() - 1));
  DrawView();
  return true;
}

std::string CardListPane::GetText(int item, int max_length) const {
  if (cards_ == nullptr || item < 0 || item >= item_count()) return {};
  std::string_view title = cards_->At(static_cast<std::size_t>(item)).Title();
  return std::string(title.substr(0, static_cast<std::size_t>(std::max(0, max_length))));
}

void CardListPane::FocusItem(int item) {
  ListBox::FocusItem(item);
  UpdateStatusLines();
}

void CardListPane::UpdateStatusLines() {
  if (item_count() == 0 || focused() < 0 || focused() >= item_count()) return;
  // The broadcasts pass the addresses of these strings; as members they outlive the call.
  status_text_ = std::string(cards_->At(static_cast<std::size_t>(focused())).Title());
  count_text_ = CountText(marked_count_);
  if (status_title_ != nullptr) {
    ui::Message(status_title_, ui::kEvBroadcast, widgets::kCmSetStatusText, &status_text_);
  }
  if (status_count_ != nullptr) {
    ui::Message(status_count_, ui::kEvBroadcast, widgets::kCmSetStatusText, &count_text_);
  }
}

void CardListPane::Draw() {
  const bool active = GetState(ui::kSfSelected | ui::kSfActive);
  const std::uint8_t normal_color = MapColor(active ? 1 : 2);
  const std::uint8_t focused_color = MapColor(3);
  const std::uint8_t selected_color = MapColor(4);
  const std::uint8_t divider_color = MapColor(5);
  const int rows = Rows();
  const int column_width = ColumnWidth();
  const bool markers = ShowMarkers();
  const int count = item_count();

  for (int row = 0; row < size().y; ++row) {
    ui::DrawBuffer line(size().x);
    for (int column = 0; column < columns(); ++column) {
      // Items run down each column first: with 10 rows and top item 5, row 2 of column 1 shows
      // item 17.
      const int item = column * rows + row + top_item();
      const int cell = column * column_width;
      const bool marked = IsMarked(item);
      std::uint8_t color;
      int marker;
      if (active && count > 0 && item == focused()) {
        color = marked ? kMarkedFocusedAttr : focused_color;
        SetCursor(cell + 1, row);
        marker = 0;
      } else if (item < count && IsSelected(item)) {
        color = marked ? kMarkedAttr : selected_color;
        // Index of the left marker in kMarkers; the right one follows it.
        marker = 2;
      } else {
        color = marked ? kMarkedAttr : normal_color;
        marker = 4;
      }
      line.MoveChar(cell, ' ', color, column_width);
      if (item < count) {
        std::string text = GetText(item, column_width);
        // In a column 20 wide, the text takes cells 1 to 18 and the divider cell 19.
        if (column_width >= 2) text.resize(std::min<std::size_t>(text.size(), column_width - 2));
        line.MoveStr(cell + 1, text, color);
        if (markers) {
          line.PutChar(cell, kMarkers[static_cast<std::size_t>(marker)]);
          line.PutChar(cell + column_width - 2, kMarkers[static_cast<std::size_t>(marker) + 1]);
        }
      }
      line.MoveChar(cell + column_width - 1, kDivider, divider_color, 1);
    }
    WriteLine(0, row, size().x, 1, line);
  }
}

void CardListPane::HandleEvent(ui::Event& event) {
  ListBox::HandleEvent(event);
  if (event.what != ui::kEvKeyDown || event.key_down.ScanCode() != (ui::kKeyIns >> 8)) return;
  if (item_count() == 0 || !GetState(ui::kSfActive | ui::kSfSelected)) return;
  const int item = focused();
  SetMarked(item, !IsMarked(item));
  // Focusing after the mark is set sends the new count, even on the last card, where the focus
  // stays put.
  FocusItem(item + 1 < item_count() ? item + 1 : item);
  DrawView();
  ClearEvent(event);
}

}  // namespace mover
