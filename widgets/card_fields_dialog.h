// A dialog over the three texts of a card (stream type 2002), for dialogs stored in resource
// files; the program builds none itself.
//
// Its dialog record is laid out like a card image (card_record.h): its first, second and third
// field views exchange the texts at offsets 2 (Title), 67 (Info1) and 98 (Info2). Stored form:
// the dialog's, then the three views as subview references (first, second, third), so that a
// loaded dialog knows them again.
//
// Commands 121 and 122 end its modal run with that command. It marks every event it sees
// handled, so nothing travels past it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/dialog.h"
#include "widgets/commands.h"

namespace widgets {

class CardFieldsDialog : public ui::Dialog {
 public:
  static constexpr std::uint16_t kTypeId = 2002;

  CardFieldsDialog(const ui::Rect& bounds, std::string title) : Dialog(bounds, std::move(title)) {}

  // The three field views, each a subview of this dialog or null.
  ui::View* first() const { return fields_[0]; }
  ui::View* second() const { return fields_[1]; }
  ui::View* third() const { return fields_[2]; }
  // REQUIRES: each view is null or a subview of this dialog.
  void SetFields(ui::View* first, ui::View* second, ui::View* third) {
    fields_ = {first, second, third};
  }

  // A card image: 137 bytes.
  std::size_t DataSize() const override;
  // Each field view gets, and gives back, the part of the record at its offset. A view's part is
  // cut at the next field of the image (a text longer than its field keeps only what fits, with
  // its length byte lowered to match), so a wide view never overwrites its neighbours, and a
  // record too short for a part leaves that view alone.
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;
  void HandleEvent(ui::Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;
  static std::unique_ptr<CardFieldsDialog> Load(streams::Stream& stream);

 private:
  explicit CardFieldsDialog(ui::StreamLoadTag tag) : Dialog(tag) {}

  std::array<ui::View*, 3> fields_{};  // subviews, not owned
};

// Enters the card fields dialog (2002) into `registry`. Fails with DuplicateType when taken.
streams::Status RegisterCardFieldsDialog(streams::TypeRegistry& registry);

}  // namespace widgets
