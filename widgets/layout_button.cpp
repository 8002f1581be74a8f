/*
 * Gives a framework button a second hot key test, in which the title's marked character and the
 * typed one are folded by the same function before they are compared. The framework's handler runs
 * first, and the test sees only a key press it left over.
 */
#include "widgets/layout_button.h"

#include "model/search_folding.h"
#include "platform/ui/group.h"

namespace widgets {

std::uint8_t FoldedHotKey(std::string_view title) {
  const std::size_t tilde = title.find('~');
  // A tilde at the very end marks nothing: "Save~" gives 0.
  if (tilde == std::string_view::npos || tilde + 1 >= title.size()) return 0;
  return model::FoldCharForSearch(static_cast<std::uint8_t>(title[tilde + 1]));
}

std::unique_ptr<LayoutButton> LayoutButton::Load(streams::Stream& stream) {
  auto button = std::make_unique<LayoutButton>(ui::Rect(), std::string(), 0, ui::kBfNormal);
  button->LoadButtonFields(stream);
  return button;
}

void LayoutButton::HandleEvent(ui::Event& event) {
  Button::HandleEvent(event);
  if (event.what != ui::kEvKeyDown || GetState(ui::kSfDisabled)) return;
  // Waiting for this phase lets a focused input line take the letter as text first.
  if (owner() == nullptr || owner()->phase() != ui::Phase::kPostProcess) return;
  const std::uint8_t hot = FoldedHotKey(title());
  const std::uint8_t ch = event.key_down.CharCode();
  if (hot != 0 && ch != 0 && model::FoldCharForSearch(ch) == hot) {
    Press();
    ClearEvent(event);
  }
}

}  // namespace widgets
