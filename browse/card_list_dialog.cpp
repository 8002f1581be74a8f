/*
 * Runs the frame around a card list: it turns commands into the end of the modal run, sends an
 * unanswered title search round once, and stores and reloads the references to its three lists. A
 * caller loads the dialog, then calls PrepareCardListDialog, which switches the commands and
 * attaches the cards, and only then runs it. The lists are subviews reached through plain
 * pointers, each of which may be null.
 */
#include "browse/card_list_dialog.h"

#include <algorithm>
#include <array>

#include "browse/card_mark_list.h"
#include "browse/card_title_list.h"
#include "model/text_view_mode.h"

namespace browse {

namespace {

// The size must match the values: a larger one would leave zeros at the end, and command 0 would
// then end the dialog too.
constexpr std::array<std::uint16_t, 15> kEndingCommands = {
    118, 119, 120, 124, 125, 126, 128, 129, 130, 132, 133, 1057, 3079, 3082, 3091};

// Offered only while the list holds cards.
constexpr std::array<std::uint16_t, 8> kCardCommands = {119, 120, 124, 125, 126, 128, 129, 130};

void SetCommand(std::uint16_t command, bool enable) {
  if (enable) {
    ui::View::EnableCommand(command);
  } else {
    ui::View::DisableCommand(command);
  }
}

// Reads a subview reference that must be a T (or none); anything else fails the stream.
template <typename T>
T* LoadListRef(ui::View* view, streams::Stream& stream, const char* what) {
  T* list = dynamic_cast<T*>(view);
  // The cast gives null both for no reference and for a view of the wrong kind; only the second is
  // an error.
  if (view != nullptr && list == nullptr) {
    stream.SetError(streams::Status::WrongType(std::string("card list dialog: its ") + what +
                                               " is no " + what));
  }
  return list;
}

}  // namespace

bool CardListDialog::EndsDialog(std::uint16_t command) {
  return std::find(kEndingCommands.begin(), kEndingCommands.end(), command) !=
         kEndingCommands.end();
}

void CardListDialog::HandleEvent(ui::Event& event) {
  // Noted before the base class runs, because a subview that takes the search clears the event,
  // and its kind can no longer be read from it.
  const bool search = event.what == ui::kEvBroadcast && event.message.command == kCmCardSearch;
  Dialog::HandleEvent(event);
  if (search) {
    if (event.what == ui::kEvNothing) {
      search_put_back_ = false;
    } else if (!search_put_back_) {
      search_put_back_ = true;
      // The event goes back before it is cleared; the other way round, an empty event would be
      // queued. On its return the flag is still set, so a second pass without an answer drops it.
      PutEvent(event);
      ClearEvent(event);
    } else {
      search_put_back_ = false;
      ClearEvent(event);
    }
    return;
  }
  switch (event.what) {
    case ui::kEvCommand:
      if (EndsDialog(event.message.command) && GetState(ui::kSfModal)) {
        EndModal(event.message.command);
        ClearEvent(event);
      }
      break;
    case ui::kEvBroadcast:
      if (event.message.command == kCmCardListQuery) ClearEvent(event);
      break;
    default:
      break;
  }
}

void CardListDialog::Store(streams::Stream& stream) const {
  Dialog::Store(stream);
  StoreSubviewRef(stream, title_list_);
  StoreSubviewRef(stream, first_marks_);
  StoreSubviewRef(stream, second_marks_);
}

std::unique_ptr<CardListDialog> CardListDialog::Load(streams::Stream& stream) {
  std::unique_ptr<CardListDialog> dialog(new CardListDialog(ui::StreamLoadTag{}));
  dialog->LoadWindowFields(stream);
  // All three references are read before any is checked, in the order Store writes them, so a
  // wrong kind in one does not shift the reading of the next.
  ui::View* title = dialog->LoadSubviewRef(stream);
  ui::View* first = dialog->LoadSubviewRef(stream);
  ui::View* second = dialog->LoadSubviewRef(stream);
  dialog->title_list_ = LoadListRef<CardTitleList>(title, stream, "title list");
  dialog->first_marks_ = LoadListRef<CardMarkList>(first, stream, "mark list");
  dialog->second_marks_ = LoadListRef<CardMarkList>(second, stream, "mark list");
  return dialog;
}

void PrepareCardListDialog(CardListDialog& dialog, model::CardList* list,
                           model::TopicCardSet* card_set, int index, std::uint16_t text_view_mode) {
  if (dialog.title_list() != nullptr) dialog.title_list()->set_card_set(card_set);
  const bool has_cards = list != nullptr && !list->empty();
  for (std::uint16_t command : kCardCommands) SetCommand(command, has_cards);
  // Depends on the list's min attribute alone: an empty list with a minimum of 1 still enables it.
  SetCommand(kCmPruneMarks, list != nullptr && list->min_attribute() > 0);
  // Has to follow the loop, which also switches 124: with three cards and another view mode, the
  // loop enables the command and this line disables it again.
  SetCommand(kCmCardEndList, has_cards && text_view_mode == model::text_view_mode::kMarkMayBeLink);
  // All lists take the range before any is focused, so that lists sharing a scroll bar end up
  // on the same focused and top item (FocusCardIndex).
  if (dialog.title_list() != nullptr) dialog.title_list()->AttachCardList(list);
  if (dialog.first_marks() != nullptr) dialog.first_marks()->AttachCardList(list);
  if (dialog.second_marks() != nullptr) dialog.second_marks()->AttachCardList(list);
  if (dialog.title_list() != nullptr) FocusCardIndex(*dialog.title_list(), index);
  if (dialog.first_marks() != nullptr) FocusCardIndex(*dialog.first_marks(), index);
  if (dialog.second_marks() != nullptr) FocusCardIndex(*dialog.second_marks(), index);
}

}  // namespace browse
