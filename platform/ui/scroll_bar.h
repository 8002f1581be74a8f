// A scroll bar: arrows at both ends, a page area and a thumb showing value within min..max.
//
// A one-column bar is vertical, any other horizontal. Clicking an arrow steps by the arrow step
// (repeating while the button is held), clicking the page area steps by the page step, dragging
// the thumb sets the value from its position. With the keyboard (when it sees keys) a vertical
// bar takes Up, Down, PgUp, PgDn, Ctrl+PgUp, Ctrl+PgDn; a horizontal one Left, Right, Ctrl+Left,
// Ctrl+Right, Home, End. Every change of the value is broadcast to the owner as
// kCmScrollBarChanged (info: the bar); a press on the bar as kCmScrollBarClicked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/view.h"

namespace ui {

class ScrollBar : public View {
 public:
  static constexpr std::uint16_t kTypeId = 3;
  // The five characters drawn: the two arrows, the page area, the thumb, the area of an empty
  // range.
  using Chars = std::array<std::uint8_t, 5>;
  static constexpr Chars kVerticalChars = {0x1E, 0x1F, 0xB1, 0xFE, 0xB2};
  static constexpr Chars kHorizontalChars = {0x11, 0x10, 0xB1, 0xFE, 0xB2};

  explicit ScrollBar(const Rect& bounds);
  static std::unique_ptr<ScrollBar> Load(streams::Stream& stream);

  int value() const { return value_; }
  int min() const { return min_; }
  int max() const { return max_; }
  int page_step() const { return page_step_; }
  int arrow_step() const { return arrow_step_; }
  const Chars& chars() const { return chars_; }

  // Sets everything at once; max is raised to min, value kept within min..max. Redraws when
  // something changed and broadcasts kCmScrollBarChanged when the value did.
  void SetParams(int value, int min, int max, int page_step, int arrow_step);
  void SetValue(int value);
  void SetRange(int min, int max);
  void SetStep(int page_step, int arrow_step);

  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  bool Vertical() const { return size().x == 1; }
  int Length() const { return Vertical() ? size().y : size().x; }
  // Cell of the thumb along the bar (1 .. Length() - 2).
  int ThumbPos() const;
  // The value a thumb at cell p stands for.
  int ValueAt(int p) const;
  // What a press at cell p along the bar does: -1/+1 arrows, -2/+2 page areas, 0 the thumb.
  int PartAt(int p) const;
  int StepFor(int part) const;

  int value_ = 0;
  int min_ = 0;
  int max_ = 0;
  int page_step_ = 1;
  int arrow_step_ = 1;
  Chars chars_;
};

}  // namespace ui
