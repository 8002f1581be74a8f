// Marking or unmarking a group of cards by one of their two mark columns.
//
// GroupSelectDialog asks for the column (MarkFirst or MarkSecond) and the one character to look
// for; MarkGroup then marks (or unmarks) every card of a pane whose chosen column holds exactly
// that character, or every card for the fill "*". The Mover window runs both on gray plus and
// gray minus.
#pragma once

#include <cstdint>
#include <string>

#include "model/card_list.h"
#include "mover/card_list_pane.h"
#include "platform/ui/cluster.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"

namespace mover {

// The fill that stands for every card.
inline constexpr char kFillEveryCard[] = "*";
// What an Ok with an empty input line looks for.
inline constexpr char kDefaultFill[] = "1";

// A modal dialog of 40 x 7, centred, with an empty title: the column as two radio buttons
// ("~F~irst", "~S~econd"), the fill as an input line of one character, "~O~k" (10, default) and
// "Ca~n~cel" (11).
class GroupSelectDialog : public ui::Dialog {
 public:
  GroupSelectDialog();

  ui::RadioButtons* column_buttons() const { return column_buttons_; }
  ui::InputLine* fill_line() const { return fill_line_; }

  // The column chosen now.
  model::CardList::MarkColumn column() const;
  // The fill the input line holds, or kDefaultFill when it is empty.
  std::string fill() const;

 private:
  ui::RadioButtons* column_buttons_ = nullptr;  // subviews
  ui::InputLine* fill_line_ = nullptr;
};

// Runs GroupSelectDialog modally on the desktop. On Ok (10) *column and *fill get what the user
// chose (fill "1" when the line was left empty); otherwise *fill is "1" and *column is left
// alone. Returns 10 for Ok, 11 for Cancel or Esc (also when no program runs).
std::uint16_t AskGroup(model::CardList::MarkColumn* column, std::string* fill);

// Marks (mark true) or unmarks every card of `pane` whose `column` is exactly `fill`, or every
// card when fill is "*"; the marked count follows and never counts a card twice. A fill of one
// blank changes nothing. Does not redraw.
void MarkGroup(CardListPane& pane, bool mark, model::CardList::MarkColumn column,
               const std::string& fill);

}  // namespace mover
