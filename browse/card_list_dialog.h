// The card list dialog (stream type 2301): a title list of a CardList, up to two mark-column
// lists beside it, a search line and a count line. The user finds a card by typing the start of
// its title, marks cards by typing in a mark column, and leaves with one of a fixed set of
// commands, which the caller then carries out on the focused card.
//
// The caller loads the dialog by key from the program's resource file, hands it the card list
// with PrepareCardListDialog and runs it modally. The dialog does not own the card list; the
// list must outlive it.
//
// Stored form: the dialog's, then three subview references: the title list, mark list First,
// mark list Second. Any of them may be none (0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browse/commands.h"
#include "model/card_list.h"
#include "model/topic_card_set.h"
#include "platform/streams/stream.h"
#include "platform/ui/dialog.h"

namespace browse {

class CardMarkList;
class CardTitleList;

class CardListDialog : public ui::Dialog {
 public:
  static constexpr std::uint16_t kTypeId = 2301;

  CardListDialog(const ui::Rect& bounds, std::string title) : Dialog(bounds, std::move(title)) {}

  CardTitleList* title_list() const { return title_list_; }
  CardMarkList* first_marks() const { return first_marks_; }
  CardMarkList* second_marks() const { return second_marks_; }
  // REQUIRES: each is null or a subview of this dialog.
  void SetLists(CardTitleList* title_list, CardMarkList* first, CardMarkList* second) {
    title_list_ = title_list;
    first_marks_ = first;
    second_marks_ = second;
  }

  // True when `command` is one of those that end the dialog.
  static bool EndsDialog(std::uint16_t command);

  // Ends the modal dialog on the commands of EndsDialog; answers kCmCardListQuery; a search that
  // no title list took is put back once to the program, and dropped when it comes back
  // unanswered (so a dialog without a title list does not pass it round for ever).
  void HandleEvent(ui::Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;
  // A reference to a view of the wrong kind fails the stream (WrongType).
  static std::unique_ptr<CardListDialog> Load(streams::Stream& stream);

 private:
  explicit CardListDialog(ui::StreamLoadTag tag) : Dialog(tag) {}

  CardTitleList* title_list_ = nullptr;  // subviews, not owned
  CardMarkList* first_marks_ = nullptr;
  CardMarkList* second_marks_ = nullptr;
  bool search_put_back_ = false;  // an unanswered search is on its one way round
};

// Readies a loaded dialog for `list` (not owned; may be null for none) before it runs: the title
// list gets `card_set` (may be null, as for search results); the commands 119, 120, 124, 125, 126,
// 128, 129, 130 are enabled when the list holds cards, 132 when its min attribute is above 0,
// and 124 only when also `text_view_mode` is model::text_view_mode::kMarkMayBeLink; then the title
// list and each mark list the dialog holds show the list with card `index` focused. The command
// states are the program's, so they hold until something else changes them.
void PrepareCardListDialog(CardListDialog& dialog, model::CardList* list,
                           model::TopicCardSet* card_set, int index, std::uint16_t text_view_mode);

}  // namespace browse
