/*
 * Shows one mark of each card as a single-character cell and lets the user type over it. Attaching
 * a card list sets the range, drawing reads the marks back through GetText, and a mark key writes
 * into the card list itself, so the model holds the only copy. The owner hears of each change by a
 * command sent after the model has been updated.
 */
#include "browse/card_mark_list.h"

#include <algorithm>

#include "browse/card_list_dialog.h"
#include "browse/card_title_list.h"
#include "model/search_folding.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/group.h"

namespace browse {

namespace {

// Entry 65 lies past a dialog's 32 entries, so the focused mark shows in the framework's loud
// error colour: the one cell being typed into stands out from the title column's cursor bar.
constexpr ui::Palette kMarkListPalette = "\x1C\x1C\x41\x1E\x13";

}  // namespace

// The stream supplies only the list box's fields, so the column comes from the caller. The card
// list stays null until one is attached, and until then GetText gives empty texts and mark keys go
// on to the list box.
std::unique_ptr<CardMarkList> CardMarkList::LoadColumn(streams::Stream& stream, Column column) {
  auto list = std::make_unique<CardMarkList>(ui::Rect(), column, nullptr);
  list->LoadListBoxFields(stream);
  return list;
}

std::unique_ptr<CardMarkList> CardMarkList::LoadFirst(streams::Stream& stream) {
  return LoadColumn(stream, Column::kFirst);
}

std::unique_ptr<CardMarkList> CardMarkList::LoadSecond(streams::Stream& stream) {
  return LoadColumn(stream, Column::kSecond);
}

void CardMarkList::AttachCardList(model::CardList* list) {
  list_ = list;
  SetRange(list_ != nullptr ? static_cast<int>(list_->size()) : 0);
}

void CardMarkList::SetCardList(model::CardList* list, int index) {
  // The range must be set before focusing: FocusCardIndex ignores an index outside the view's
  // range, so against the old range a valid card of a longer list could be passed over.
  AttachCardList(list);
  FocusCardIndex(*this, index);
}

bool CardMarkList::IsMarkKey(std::uint8_t ch) {
  return ch == ' ' || (ch >= '1' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ||
         (ch >= 'a' && ch <= 'z') || (ch >= 0x80 && ch <= 0xEF);
}

std::string CardMarkList::GetText(int item, int max_length) const {
  // The range is a count taken when the list was attached, so the index is checked against the
  // card list's present size.
  if (list_ == nullptr || item < 0 || static_cast<std::size_t>(item) >= list_->size()) return {};
  const model::CardRecord& card = list_->At(static_cast<std::size_t>(item));
  std::string_view mark = column_ == Column::kFirst ? card.MarkFirst() : card.MarkSecond();
  return std::string(mark.substr(0, static_cast<std::size_t>(std::max(0, max_length))));
}

void CardMarkList::Draw() {
  const bool active = GetState(ui::kSfSelected | ui::kSfActive);
  const std::uint8_t normal_color = MapColor(active ? 1 : 2);
  const std::uint8_t focused_color = MapColor(3);
  const std::uint8_t selected_color = MapColor(4);
  const int column_width = ColumnWidth();
  const int indent = h_scroll_bar() != nullptr ? std::max(0, h_scroll_bar()->value()) : 0;

  for (int row = 0; row < size().y; ++row) {
    ui::DrawBuffer line(size().x);
    for (int column = 0; column < columns(); ++column) {
      // Items run down a column before the next one starts: with 10 rows and top item 5, row 2 of
      // column 1 is item 10 + 2 + 5 = 17.
      const int item = column * Rows() + row + top_item();
      const int cell = column * column_width;
      std::uint8_t color = normal_color;
      if (active && item == focused() && range() > 0) {
        color = focused_color;
        SetCursor(cell + 1, row);
      } else if (item < range() && IsSelected(item)) {
        color = selected_color;
      }
      line.MoveChar(cell, ' ', color, column_width);
      if (item < range()) {
        // One character past the indent is all the cell needs. At indent 0 the mark "A" shows; at
        // indent 1 its length 1 is not above 1, so the cell stays blank.
        const std::string text = GetText(item, indent + 1);
        if (static_cast<int>(text.size()) > indent) {
          line.PutChar(cell, static_cast<std::uint8_t>(text[static_cast<std::size_t>(indent)]));
        }
      }
    }
    WriteLine(0, row, size().x, 1, line);
  }
}

void CardMarkList::HandleEvent(ui::Event& event) {
  if (event.what == ui::kEvKeyDown && GetState(ui::kSfFocused) &&
      IsMarkKey(event.key_down.CharCode()) && list_ != nullptr && range() > 0 && focused() >= 0 &&
      static_cast<std::size_t>(focused()) < list_->size()) {
    const std::uint8_t mark = model::LatinKeyOf(event.key_down.CharCode());
    list_->SetMark(static_cast<std::size_t>(focused()), column_, mark);
    // Redrawn before the owner is told, so the new mark is on screen whatever the owner does with
    // the command.
    DrawView();
    ui::Message(owner(), ui::kEvCommand, kCmCardMarked, this);
    ClearEvent(event);
    return;
  }
  ListBox::HandleEvent(event);
}

ui::Palette CardMarkList::GetPalette() const { return kMarkListPalette; }

}  // namespace browse
