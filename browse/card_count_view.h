// The count line of a card list dialog (stream type 657).
//
// Until some title list of the dialog has told it a card's date (broadcast kCmCardDateText), it
// shows "   Нет карточек"; from then on, for good, the number of cards in the dialog's title list.
// Each text fills the first row from column 0 in a fixed attribute, whatever the palette says:
// the line keeps its look in any dialog. The date itself is remembered, not shown.
//
// Stored form: the view's, nothing more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/stream.h"
#include "platform/ui/view.h"

namespace browse {

class CardCountView : public ui::View {
 public:
  static constexpr std::uint16_t kTypeId = 657;
  static constexpr std::uint8_t kNoCardsAttr = 0x1E;
  static constexpr std::uint8_t kCountAttr = 0x13;

  explicit CardCountView(const ui::Rect& bounds);
  // The count line takes broadcasts whatever its stored event mask says: without them it could
  // never leave the no-cards text.
  static std::unique_ptr<CardCountView> Load(streams::Stream& stream);

  // The last date text received; null before the first. It points into the title lists' shared
  // buffer, which lives for the whole run.
  const std::string* date_text() const { return date_text_; }
  // The text the view shows now (code page 866), without the blanks that fill the row.
  std::string Text() const;

  void Draw() override;
  void HandleEvent(ui::Event& event) override;
  ui::Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }

 private:
  const std::string* date_text_ = nullptr;  // not owned
};

}  // namespace browse
