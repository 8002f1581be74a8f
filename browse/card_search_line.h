// The search line of a card list dialog (stream type 2304): an input line that, after each event
// it handled, asks the owner's title lists to find its text (broadcast kCmCardSearch, info: the
// text) when the text starts with a character above 64 and below 240 — a letter, not a digit,
// a sign or a space.
//
// Stored form: the input line's, nothing more.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/streams/stream.h"
#include "platform/ui/input_line.h"

namespace browse {

class CardSearchLine : public ui::InputLine {
 public:
  static constexpr std::uint16_t kTypeId = 2304;

  using InputLine::InputLine;
  static std::unique_ptr<CardSearchLine> Load(streams::Stream& stream);

  // True when a text starting with `first` is searched for.
  static bool StartsSearch(std::uint8_t first) { return first > 64 && first < 240; }

  void HandleEvent(ui::Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }

 private:
  // Set while the line's own search broadcast is delivered: the title list that takes it sends
  // the focused card's date round the dialog, and that broadcast reaches this line too unless a
  // view ahead of it (the count line, in the program's dialogs) takes it first.
  bool searching_ = false;
};

}  // namespace browse
