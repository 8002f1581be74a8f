#include "mover/duplicate_card_prompt.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/program.h"
#include "platform/ui/static_text.h"
#include "widgets/layout_button.h"

namespace mover {

using namespace streams::literals;

int DuplicateCardPrompt::NameColumn(int length) { return std::max(0, (kWidth - length) / 2); }

DuplicateCardPrompt::DuplicateCardPrompt(std::string_view name)
    : Dialog(ui::Rect(0, 0, kWidth, kHeight), std::string("Внимание"_cp)) {
  SetOptions(options() | ui::kOfCentered);
  Insert(std::make_unique<ui::StaticText>(ui::Rect(16, 1, 25, 2), "The card"));
  const int x = NameColumn(static_cast<int>(name.size()));
  // A name that reaches the frame is cut there rather than wrapped out of its single row.
  const std::size_t room = static_cast<std::size_t>(kWidth - 1 - x);
  Insert(std::make_unique<ui::StaticText>(ui::Rect(x, 3, kWidth - 1, 4),
                                          std::string(name.substr(0, room))));
  Insert(std::make_unique<ui::StaticText>(ui::Rect(12, 5, 29, 6), "is already exist."));
  // The question needs 29 columns; a view of 26 would wrap "more ?" out of its single row.
  Insert(std::make_unique<ui::StaticText>(ui::Rect(10, 6, kWidth - 1, 7),
                                          "Do you wish to add one more ? "));
  Insert(std::make_unique<widgets::LayoutButton>(ui::Rect(2, 7, 12, 9), "A~d~d", kDuplicateAdd,
                                                 ui::kBfNormal));
  Insert(std::make_unique<widgets::LayoutButton>(ui::Rect(15, 7, 25, 9), "~A~ll", kDuplicateAll,
                                                 ui::kBfNormal));
  Insert(std::make_unique<ui::Button>(ui::Rect(28, 7, 38, 9), "S~k~ip", kDuplicateSkip,
                                      ui::kBfDefault));
  // Skip, inserted last, keeps the focus: Enter must never add a card by surprise.
}

std::uint16_t AskAboutDuplicate(std::string_view name, bool* ask) {
  if (!*ask) return kDuplicateAll;
  ui::Program* program = ui::Program::Instance();
  if (program == nullptr) return kDuplicateSkip;
  DuplicateCardPrompt prompt(name);
  const std::uint16_t result = program->ExecuteDialog(&prompt);
  if (result == kDuplicateAll) *ask = false;
  if (result != kDuplicateAdd && result != kDuplicateAll) return kDuplicateSkip;
  return result;
}

}  // namespace mover
