// The history button beside an input line: a small arrow that belongs to the input line it is
// linked to and names a history list by its id. This issue stores, loads and draws it; the list
// of earlier entries it opens comes with the list views.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/input_line.h"
#include "platform/ui/view.h"

namespace ui {

class History : public View {
 public:
  static constexpr std::uint16_t kTypeId = 19;

  // `link` (a sibling, not owned; may be null) is the input line it serves.
  History(const Rect& bounds, InputLine* link, std::uint16_t history_id);
  static std::unique_ptr<History> Load(streams::Stream& stream);

  InputLine* link() const { return link_; }
  std::uint16_t history_id() const { return history_id_; }

  void Draw() override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  InputLine* link_;  // a sibling, not owned
  std::uint16_t history_id_;
};

}  // namespace ui
