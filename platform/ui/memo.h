// A memo: an editor for dialogs. Its text is part of the dialog record (GetData/SetData) and of
// its stored form, and it leaves Tab to the dialog, which moves the focus on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/ui/editor.h"

namespace ui {

class Memo : public Editor {
 public:
  static constexpr std::uint16_t kTypeId = 71;

  Memo(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar, Indicator* indicator,
       std::size_t buffer_size);
  static std::unique_ptr<Memo> Load(streams::Stream& stream);

  // The dialog record: the text's length (2, little-endian), then buffer_size() bytes holding
  // the text and zeros after it. SetData reads no further than the record and the length says,
  // and takes at most buffer_size() bytes.
  std::size_t DataSize() const override;
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;

  // Editor fields, the text's length (2) and the text. A stored length past the buffer size
  // fails the stream with BadLength. *Inferred layout.*
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  explicit Memo(StreamLoadTag tag) : Editor(tag) {}
};

}  // namespace ui
