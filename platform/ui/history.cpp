/*
 * Draws a small arrow button tied to an input line, and stores and loads it. The link travels as a
 * peer reference between the view fields and the history id, and Load must read in the order Store
 * writes.
 */
#include "platform/ui/history.h"

#include "platform/streams/stream.h"

namespace ui {

namespace {

// arrow, sides
constexpr Palette kHistoryPalette = "\x16\x17";

}  // namespace

History::History(const Rect& bounds, InputLine* link, std::uint16_t history_id)
    : View(bounds), link_(link), history_id_(history_id) {
  SetOptions(options() | kOfPostProcess);
  SetEventMask(event_mask() | kEvBroadcast);
}

void History::Draw() {
  // In the GetColor argument below, the low byte, 2, colours the sides and the high byte, 1, the
  // part between the "~" marks.
  DrawBuffer b(size().x);
  // Half blocks around a down arrow, the arrow in its own colour.
  b.MoveCStr(0, "\xDE~\x19~\xDD", GetColor(0x0102));
  WriteLine(0, 0, size().x, size().y, b);
}

Palette History::GetPalette() const { return kHistoryPalette; }

void History::Store(streams::Stream& stream) const {
  View::Store(stream);
  WritePeerRef(stream, *this, link_);
  stream.WriteU16(history_id_);
}

std::unique_ptr<History> History::Load(streams::Stream& stream) {
  auto history = std::make_unique<History>(Rect(), nullptr, 0);
  history->LoadViewFields(stream);
  ReadPeerRef(stream, &history->link_);
  history->history_id_ = stream.ReadU16();
  return history;
}

}  // namespace ui
