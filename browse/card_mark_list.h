// A mark column of a card list dialog: a list box over a CardList showing one of each card's two
// one-character marks, MarkFirst (stream type 2305) or MarkSecond (2306).
//
// Keys, while focused, over a card: a space, 1 to 9, A to Z, a to z or a byte 0x80 to 0xEF
// becomes the focused card's mark, through model::LatinKeyOf, so a letter typed in the Russian
// layout gives the Latin letter of its key; the list redraws and sends command kCmCardMarked to
// the owner. Every other key (0 among them) goes on to the list box.
//
// Drawing: each item's cell shows the mark's first character (after the horizontal scroll bar's
// indent) at the start of the cell, with no divider. Palette (entries of the owner's): normal,
// normal when not active, focused, selected, divider = 28, 28, 65, 30, 19.
//
// The list does not own the CardList; the owner of both keeps it alive while the list shows it.
//
// Stored form: the list box's, nothing more; the column is told by the type id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/card_list.h"
#include "platform/streams/stream.h"
#include "platform/ui/list_box.h"

namespace browse {

class CardMarkList : public ui::ListBox {
 public:
  static constexpr std::uint16_t kFirstTypeId = 2305;
  static constexpr std::uint16_t kSecondTypeId = 2306;
  using Column = model::CardList::MarkColumn;

  CardMarkList(const ui::Rect& bounds, Column column, ui::ScrollBar* v_scroll_bar)
      : ListBox(bounds, 1, v_scroll_bar), column_(column) {}
  static std::unique_ptr<CardMarkList> LoadFirst(streams::Stream& stream);
  static std::unique_ptr<CardMarkList> LoadSecond(streams::Stream& stream);

  Column column() const { return column_; }
  // Shows `list` (null: nothing) as CardTitleList::SetCardList does: AttachCardList, then
  // FocusCardIndex (card_title_list.h).
  void SetCardList(model::CardList* list, int index);
  void AttachCardList(model::CardList* list);
  model::CardList* card_list() const { return list_; }

  // True for the characters a mark may be typed as.
  static bool IsMarkKey(std::uint8_t ch);

  // The card's mark of this column.
  std::string GetText(int item, int max_length) const override;
  void Draw() override;
  void HandleEvent(ui::Event& event) override;
  ui::Palette GetPalette() const override;

  std::uint16_t TypeId() const override {
    return column_ == Column::kFirst ? kFirstTypeId : kSecondTypeId;
  }

 private:
  static std::unique_ptr<CardMarkList> LoadColumn(streams::Stream& stream, Column column);

  Column column_;
  model::CardList* list_ = nullptr;  // not owned
};

}  // namespace browse
