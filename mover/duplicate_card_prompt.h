// The question asked when a card is copied into a topic that holds a card of the same title:
// add it, add it and every further duplicate of this operation, or skip it.
//
//   bool ask = true;                       // once per copy or move
//   for (...) {
//     if (mover::AskAboutDuplicate(title, &ask) == mover::kDuplicateSkip) continue;
//     ...
//   }
//
// The caller decides what adding means; the prompt only asks.
#pragma once

#include <cstdint>
#include <string_view>

#include "mover/commands.h"
#include "platform/ui/dialog.h"

namespace mover {

// A dialog of 40 x 10, centred, titled "Внимание": "The card", the card's name centred on row 3
// (from column 0 and cut at column 39 when it is 40 characters or longer), "is already exist.",
// "Do you wish to add one more ? " (whole, up to the frame), and the buttons "A~d~d" (12) and
// "~A~ll" (13), whose hot keys answer in either keyboard layout, and the default "S~k~ip" (11).
class DuplicateCardPrompt : public ui::Dialog {
 public:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 10;

  // `name` is code page 866.
  explicit DuplicateCardPrompt(std::string_view name);

  // Column where a name of `length` characters starts.
  static int NameColumn(int length);
};

// With *ask false: kDuplicateAll at once, nothing shown. Otherwise runs the prompt modally on the
// desktop and returns its answer; kDuplicateAll sets *ask to false. Esc and the close box skip,
// and so does a call without a running program.
std::uint16_t AskAboutDuplicate(std::string_view name, bool* ask);

}  // namespace mover
