/*
 * Asks for a mark column and a fill character in a modal dialog, then sets or clears the marks of
 * the matching cards. AskGroup runs the dialog and copies its two values out after an Ok;
 * MarkGroup takes them and walks the pane's items. The caller joins the two by testing for kCmOK
 * in between.
 */
#include "mover/group_select_dialog.h"

#include <memory>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/program.h"
#include "platform/ui/static_text.h"

namespace mover {

GroupSelectDialog::GroupSelectDialog() : Dialog(ui::Rect(0, 0, 40, 7), std::string()) {
  SetOptions(options() | ui::kOfCentered);
  column_buttons_ = Insert(std::make_unique<ui::RadioButtons>(
      ui::Rect(2, 2, 15, 4), std::vector<std::string>{"~F~irst", "~S~econd"}));
  Insert(std::make_unique<ui::Label>(ui::Rect(1, 1, 14, 2), "~C~olumn", column_buttons_));
  fill_line_ = Insert(std::make_unique<ui::InputLine>(ui::Rect(31, 1, 34, 2), 1));
  Insert(std::make_unique<ui::Label>(ui::Rect(19, 1, 30, 2), "Fi~l~l Char", fill_line_));
  Insert(std::make_unique<ui::Button>(ui::Rect(16, 4, 26, 6), "~O~k", ui::kCmOK, ui::kBfDefault));
  Insert(std::make_unique<ui::Button>(ui::Rect(28, 4, 38, 6), "Ca~n~cel", ui::kCmCancel,
                                      ui::kBfNormal));
  // Cancel was inserted last and would otherwise keep the focus.
  SelectNext(true);
}

model::CardList::MarkColumn GroupSelectDialog::column() const {
  return column_buttons_->value() == 1 ? model::CardList::MarkColumn::kSecond
                                       : model::CardList::MarkColumn::kFirst;
}

// A typed blank is not an empty line: it comes back as " ", which MarkGroup ignores.
std::string GroupSelectDialog::fill() const {
  return fill_line_->text().empty() ? std::string(kDefaultFill) : fill_line_->text().substr(0, 1);
}

std::uint16_t AskGroup(model::CardList::MarkColumn* column, std::string* fill) {
  *fill = kDefaultFill;
  ui::Program* program = ui::Program::Instance();
  if (program == nullptr) return ui::kCmCancel;
  GroupSelectDialog dialog;
  const std::uint16_t result = program->ExecuteDialog(&dialog);
  if (result == ui::kCmOK) {
    *column = dialog.column();
    *fill = dialog.fill();
  }
  // Every ending other than Ok becomes kCmCancel, so callers need only one test.
  return result == ui::kCmOK ? ui::kCmOK : ui::kCmCancel;
}

void MarkGroup(CardListPane& pane, bool mark, model::CardList::MarkColumn column,
               const std::string& fill) {
  // A pane whose topic lock was refused has no list to dereference.
  if (fill == " " || pane.card_list() == nullptr) return;
  const bool every_card = fill == kFillEveryCard;
  const model::CardList& cards = *pane.card_list();
  for (int i = 0; i < pane.item_count(); ++i) {
    const model::CardRecord& card = cards.At(static_cast<std::size_t>(i));
    const std::string_view held =
        column == model::CardList::MarkColumn::kFirst ? card.MarkFirst() : card.MarkSecond();
    // The whole column is compared: fill "1" matches "1", but neither "12" nor an empty column.
    // Cards that do not match keep the mark they had.
    if (every_card || held == fill) pane.SetMarked(i, mark);
  }
}

}  // namespace mover
