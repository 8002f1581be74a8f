// The title column of a card list dialog (stream type 2303): a list box over a CardList showing
// each card's Title.
//
// - Broadcast kCmCardSearch (info: a std::string, code page 866): focuses the first card whose
//   folded title (model::FoldForSearch) starts with the folded text; when none does, the first
//   card whose folded title is not below it (byte-wise), or the last card. The titles are in
//   unfolded order, so the first rule alone would let "pascal" (folded "РASCAL") stop a search
//   for "zebra" or "Бета" listed after it. The broadcast is taken also when the list is empty.
// - Focusing a card tells the owner its date as "day/month/year" without leading zeros
//   (broadcast kCmCardDateText), in one buffer shared by all title lists.
// - Enter while focused, or a double click, on a non-empty list sends command kCmCardOpen to
//   the owner.
//
// The list does not own the CardList; the owner of both keeps it alive while the list shows it.
// The topic card set it carries is for whoever runs the dialog; the list itself never uses it.
//
// Stored form: the list box's, nothing more (the card list and the card set are not stored).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/card_list.h"
#include "model/topic_card_set.h"
#include "platform/streams/stream.h"
#include "platform/ui/list_box.h"

namespace browse {

class CardTitleList : public ui::ListBox {
 public:
  static constexpr std::uint16_t kTypeId = 2303;

  CardTitleList(const ui::Rect& bounds, int columns, ui::ScrollBar* v_scroll_bar)
      : ListBox(bounds, columns, v_scroll_bar) {}
  static std::unique_ptr<CardTitleList> Load(streams::Stream& stream);

  // Shows `list` (null: nothing) with card `index` focused when it holds that card, scrolled so
  // that a card deep in a long list shows in the lower half of the view: AttachCardList, then
  // FocusCardIndex.
  void SetCardList(model::CardList* list, int index);
  // Takes `list` as the view's list, its card count as the range; focuses nothing anew.
  void AttachCardList(model::CardList* list);
  model::CardList* card_list() const { return list_; }
  model::TopicCardSet* card_set() const { return card_set_; }
  void set_card_set(model::TopicCardSet* card_set) { card_set_ = card_set; }

  // The date text of the card focused last in any title list ("" before the first).
  static const std::string& SharedDateText();
  // "d/m/y" without leading zeros, as in 1/1/1990.
  static std::string DateText(const model::CardDate& date);

  std::string GetText(int item, int max_length) const override;
  void FocusItem(int item) override;
  void HandleEvent(ui::Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }

 private:
  // The index of the card a search for `text` lands on. REQUIRES: a non-empty list.
  int SearchFolded(const std::string& text) const;

  model::CardList* list_ = nullptr;          // not owned
  model::TopicCardSet* card_set_ = nullptr;  // not owned, not used here
};

// The focusing rule of every card list view: when index lies inside the view's range, that item
// is focused; then, when the range exceeds the view's height by more than the items from index on
// do not, and half the height is below index, the top item moves down by half the height, so the
// focused item is not left on the bottom row. Redraws.
//
// Lists that share one scroll bar follow each other's focus through it; to end up on the same
// top item they all take their range first and are focused afterwards (PrepareCardListDialog
// does so), since a list taking a new range moves the shared bar to its own focused item.
void FocusCardIndex(ui::ListViewer& view, int index);

}  // namespace browse
