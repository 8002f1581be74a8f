#include "browse/card_search_line.h"

#include "browse/card_list_dialog.h"
#include "platform/ui/group.h"

namespace browse {

std::unique_ptr<CardSearchLine> CardSearchLine::Load(streams::Stream& stream) {
  auto line = std::make_unique<CardSearchLine>(ui::Rect(), 0);
  line->LoadInputLineFields(stream);
  return line;
}

void CardSearchLine::HandleEvent(ui::Event& event) {
  // A search broadcast that reaches the line itself (a stored mask may take broadcasts) must not
  // start another one.
  const bool own_search = event.what == ui::kEvBroadcast && event.message.command == kCmCardSearch;
  InputLine::HandleEvent(event);
  if (own_search || searching_ || text().empty()) return;
  if (!StartsSearch(static_cast<std::uint8_t>(text()[0]))) return;
  // The receivers only read the text; Message carries a plain pointer. What they broadcast in
  // answer starts no search of its own, or the line and a title list would answer each other
  // without end.
  searching_ = true;
  ui::Message(owner(), ui::kEvBroadcast, kCmCardSearch, const_cast<std::string*>(&text()));
  searching_ = false;
}

}  // namespace browse
