// The status line of "Morvalen.stl" (stream type 697, stored in the framework status line's
// layout, 42): the framework's status line with a hint from ProgramStrings for the help contexts
// of the hint table (program_strings.h) and none for any other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/status.h"
#include "platform/streams/string_list.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/status_line.h"

namespace shell {

class HintStatusLine : public ui::StatusLine {
 public:
  static constexpr std::uint16_t kTypeId = 697;

  using StatusLine::StatusLine;
  static std::unique_ptr<HintStatusLine> Load(streams::Stream& stream);

  // Where the hints come from; null (the default) shows none. REQUIRES: the list outlives the
  // line or is replaced first.
  void SetStrings(const streams::StringList* strings) { strings_ = strings; }

  std::string Hint(std::uint16_t help_ctx) override;

  std::uint16_t TypeId() const override { return kTypeId; }

 private:
  const streams::StringList* strings_ = nullptr;
};

// The string number of the hint for a help context, 0 for none.
int HintStringFor(std::uint16_t help_ctx);

[[nodiscard]] streams::Status RegisterHintStatusLine(streams::TypeRegistry& registry);

}  // namespace shell
