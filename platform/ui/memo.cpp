/*
 * Carries an editor's text to and from two outside forms: a fixed-size dialog record and a run of
 * bytes in a stream. Both put a 16-bit length before the text, and both ways in end in SetText.
 * Events other than a Tab key press go on to the editor's own handler.
 */
#include "platform/ui/memo.h"

#include <algorithm>
#include <string_view>

#include "platform/streams/stream.h"
#include "platform/ui/key_codes.h"

namespace ui {
namespace {

// normal text, selected text (the dialog's list viewer entries)
constexpr Palette kMemoPalette = "\x1A\x1B";

constexpr std::size_t kLengthSize = 2;

}  // namespace

Memo::Memo(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar,
           Indicator* indicator, std::size_t buffer_size)
    : Editor(bounds, h_scroll_bar, v_scroll_bar, indicator, buffer_size) {}

std::size_t Memo::DataSize() const { return kLengthSize + buffer_size(); }

void Memo::GetData(std::span<std::uint8_t> record) const {
  // Zeroing first clears the tail after the text, and leaves a record too short for the length all
  // zeros.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  if (record.size() < kLengthSize) return;
  const std::string text = Text();
  const std::size_t n = std::min(text.size(), record.size() - kLengthSize);
  // Low byte first: 300 characters are stored as 0x2C, 0x01.
  record[0] = static_cast<std::uint8_t>(n & 0xFF);
  record[1] = static_cast<std::uint8_t>(n >> 8);
  std::copy_n(text.begin(), n, record.begin() + kLengthSize);
}

void Memo::SetData(std::span<const std::uint8_t> record) {
  // Stays 0 for a record too short to hold a length, which then empties the memo.
  std::size_t n = 0;
  if (record.size() >= kLengthSize) {
    n = static_cast<std::size_t>(record[0] | record[1] << 8);
    // The smallest wins: a claimed 500 in a 102-byte record with a 400-byte buffer gives 100.
    n = std::min({n, record.size() - kLengthSize, buffer_size()});
  }
  const auto* bytes = reinterpret_cast<const char*>(record.data());
  // n is within the buffer size, so the text always fits.
  (void)SetText(std::string_view(n > 0 ? bytes + kLengthSize : "", n));
}

void Memo::HandleEvent(Event& event) {
  if (event.what == kEvKeyDown && event.key_down.key_code == kKeyTab) return;
  HandleEditorEvent(event);
}

Palette Memo::GetPalette() const { return kMemoPalette; }

void Memo::Store(streams::Stream& stream) const {
  Editor::Store(stream);
  stream.WriteU16(static_cast<std::uint16_t>(length()));
  stream.WriteBytes(TextBeforeGap());
  stream.WriteBytes(TextAfterGap());
}

std::unique_ptr<Memo> Memo::Load(streams::Stream& stream) {
  std::unique_ptr<Memo> memo(new Memo(StreamLoadTag{}));
  memo->LoadEditorFields(stream);
  const std::size_t n = stream.ReadU16();
  if (n > memo->buffer_size()) {
    // The memo still goes back non-null but without the text, so a caller learns of the failure
    // from the stream's status.
    stream.SetError(streams::Status::BadLength("memo text longer than its buffer"));
    return memo;
  }
  const std::string text = stream.ReadBytes(n);
  if (stream.ok()) (void)memo->SetText(text);
  return memo;
}

}  // namespace ui
