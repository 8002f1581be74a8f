/*
 * Finds the status line's hint in two steps, from help context to string number and from number to
 * text. A freshly loaded line has no string list, so its hints stay empty until SetStrings is
 * called.
 */
#include "shell/hint_status_line.h"

#include "shell/program_strings.h"

namespace shell {

int HintStringFor(std::uint16_t help_ctx) {
  for (const text::HintNumber& hint : text::kHints) {
    if (hint.help_ctx == help_ctx) return hint.string_number;
  }
  return 0;
}

std::unique_ptr<HintStatusLine> HintStatusLine::Load(streams::Stream& stream) {
  auto line = std::make_unique<HintStatusLine>(ui::Rect(), std::vector<ui::StatusDef>{});
  line->LoadStatusFields(stream);
  return line;
}

std::string HintStatusLine::Hint(std::uint16_t help_ctx) {
  const int number = HintStringFor(help_ctx);
  // Number 0 means no hint and must not reach the list; context 32, for instance, gives string
  // 317.
  if (number == 0 || strings_ == nullptr) return {};
  return strings_->Get(number);
}

streams::Status RegisterHintStatusLine(streams::TypeRegistry& registry) {
  return registry.Register<HintStatusLine>(HintStatusLine::kTypeId, "status line with hints");
}

}  // namespace shell
