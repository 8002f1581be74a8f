// A scroller: a view onto a larger area (limit), scrolled by delta, kept in step with its two
// optional scroll bars (siblings). Derived views draw the part at delta; a change of either bar
// (kCmScrollBarChanged) moves delta and redraws.
#pragma once

#include <memory>

#include "platform/ui/scroll_bar.h"
#include "platform/ui/view.h"

namespace ui {

class Scroller : public View {
 public:
  static constexpr std::uint16_t kTypeId = 4;

  // The bars (siblings, not owned) may be null.
  Scroller(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar);
  static std::unique_ptr<Scroller> Load(streams::Stream& stream);

  Point delta() const { return delta_; }
  Point limit() const { return limit_; }
  ScrollBar* h_scroll_bar() const { return h_scroll_bar_; }
  ScrollBar* v_scroll_bar() const { return v_scroll_bar_; }

  // Scrolls to (x, y) through the bars (or directly without them).
  void ScrollTo(int x, int y);
  // The size of the whole area; the bars get ranges 0 .. limit - size.
  void SetLimit(int x, int y);
  // Takes delta from the bars and redraws when it changed.
  void ScrollDraw();

  void ChangeBounds(const Rect& bounds) override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  void LoadScrollerFields(streams::Stream& stream);

 private:
  void ShowBars();

  ScrollBar* h_scroll_bar_;  // siblings, not owned
  ScrollBar* v_scroll_bar_;
  Point delta_;
  Point limit_;
};

}  // namespace ui
