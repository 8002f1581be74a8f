#include "widgets/card_fields_dialog.h"

#include <algorithm>
#include <vector>

#include "model/card_record.h"

namespace widgets {
namespace {

struct FieldPlace {
  std::size_t offset;
  std::size_t width;  // bytes up to the next field: the length byte and the characters
};

constexpr std::array<FieldPlace, 3> kPlaces = {{
    {model::CardRecord::kTitleOffset, model::CardRecord::kTitleMax + 1},
    {model::CardRecord::kInfo1Offset, model::CardRecord::kInfoMax + 1},
    {model::CardRecord::kInfo2Offset, model::CardRecord::kInfoMax + 1},
}};

// The part of `record` a field owns, or an empty span when the record does not hold it.
template <typename Byte>
std::span<Byte> PartOf(std::span<Byte> record, const FieldPlace& place) {
  if (record.size() < place.offset + place.width) return {};
  return record.subspan(place.offset, place.width);
}

}  // namespace

std::size_t CardFieldsDialog::DataSize() const { return model::CardRecord::kImageSize; }

void CardFieldsDialog::GetData(std::span<std::uint8_t> record) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    std::span<std::uint8_t> part = PartOf(record, kPlaces[i]);
    if (fields_[i] == nullptr || part.empty()) continue;
    // The view writes its whole data area; only what fits its field reaches the record.
    std::vector<std::uint8_t> data(std::max(fields_[i]->DataSize(), part.size()));
    std::copy(part.begin(), part.end(), data.begin());
    fields_[i]->GetData(data);
    std::copy_n(data.begin(), part.size(), part.begin());
    if (data.size() > part.size()) {
      part[0] = std::min<std::uint8_t>(part[0], static_cast<std::uint8_t>(part.size() - 1));
    }
  }
}

void CardFieldsDialog::SetData(std::span<const std::uint8_t> record) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    std::span<const std::uint8_t> part = PartOf(record, kPlaces[i]);
    if (fields_[i] == nullptr || part.empty()) continue;
    std::vector<std::uint8_t> data(std::max(fields_[i]->DataSize(), part.size()));
    std::copy(part.begin(), part.end(), data.begin());
    // As the card's own getters do, a length byte past the field reads as the field's width.
    data[0] = std::min<std::uint8_t>(data[0], static_cast<std::uint8_t>(part.size() - 1));
    fields_[i]->SetData(data);
  }
}

void CardFieldsDialog::HandleEvent(ui::Event& event) {
  Dialog::HandleEvent(event);
  if (event.what == ui::kEvCommand && (event.message.command == kCmCardFieldsFirst ||
                                       event.message.command == kCmCardFieldsSecond)) {
    EndModal(event.message.command);
  }
  // A view inside that consumed the event stays its consumer (query broadcasts rely on that).
  if (event.what != ui::kEvNothing) ClearEvent(event);
}

void CardFieldsDialog::Store(streams::Stream& stream) const {
  Dialog::Store(stream);
  for (const ui::View* field : fields_) StoreSubviewRef(stream, field);
}

std::unique_ptr<CardFieldsDialog> CardFieldsDialog::Load(streams::Stream& stream) {
  std::unique_ptr<CardFieldsDialog> dialog(new CardFieldsDialog(ui::StreamLoadTag{}));
  dialog->LoadWindowFields(stream);
  for (ui::View*& field : dialog->fields_) field = dialog->LoadSubviewRef(stream);
  return dialog;
}

streams::Status RegisterCardFieldsDialog(streams::TypeRegistry& registry) {
  return registry.Register<CardFieldsDialog>(CardFieldsDialog::kTypeId, "card fields dialog");
}

}  // namespace widgets
