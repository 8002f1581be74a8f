/*
 * Draws one row of text that changes on the first kCmCardDateText broadcast carrying a pointer.
 * HandleEvent keeps that pointer and redraws; Draw chooses the attribute, and Text the words, by
 * whether it is null. The number is not stored: Text asks the owning dialog's title list for its
 * range at each call.
 */
#include "browse/card_count_view.h"

#include <algorithm>

#include "browse/card_list_dialog.h"
#include "browse/card_title_list.h"
#include "platform/streams/cp866.h"
#include "platform/ui/draw_buffer.h"

namespace browse {

using namespace streams::literals;

namespace {

constexpr ui::Palette kCountViewPalette = "\x1E";

}  // namespace

CardCountView::CardCountView(const ui::Rect& bounds) : View(bounds) {
  SetEventMask(event_mask() | ui::kEvBroadcast);
}

std::unique_ptr<CardCountView> CardCountView::Load(streams::Stream& stream) {
  auto view = std::make_unique<CardCountView>(ui::Rect());
  view->LoadViewFields(stream);
  view->SetEventMask(view->event_mask() | ui::kEvBroadcast);
  return view;
}

std::string CardCountView::Text() const {
  if (date_text_ == nullptr) return std::string("   Нет карточек"_cp);
  // Stays 0 when the owner is no CardListDialog or the dialog has no title list.
  int count = 0;
  if (const auto* dialog = dynamic_cast<const CardListDialog*>(owner())) {
    if (dialog->title_list() != nullptr) count = dialog->title_list()->range();
  }
  // 33 and 10 blanks plus the 14 characters of the label put the number at column 57, one byte
  // being one column in code page 866.
  return std::string(33, ' ') + std::string("          Всего статей: "_cp) + std::to_string(count);
}

void CardCountView::Draw() {
  const std::uint8_t attr = date_text_ == nullptr ? kNoCardsAttr : kCountAttr;
  const int width = std::max(0, size().x);
  ui::DrawBuffer line(width);
  line.MoveChar(0, ' ', attr, width);
  line.MoveStr(0, Text(), attr);
  WriteLine(0, 0, width, 1, line);
  // Rows below the line (a taller stored view) are left blank in the same attribute.
  ui::DrawBuffer blank(width);
  blank.MoveChar(0, ' ', attr, width);
  WriteLine(0, 1, width, size().y - 1, blank);
}

void CardCountView::HandleEvent(ui::Event& event) {
  View::HandleEvent(event);
  // A null pointer is ignored, so the view cannot fall back to the no-cards text.
  if (event.what == ui::kEvBroadcast && event.message.command == kCmCardDateText &&
      event.message.info_ptr != nullptr) {
    date_text_ = static_cast<const std::string*>(event.message.info_ptr);
    DrawView();
  }
}

ui::Palette CardCountView::GetPalette() const { return kCountViewPalette; }

}  // namespace browse
