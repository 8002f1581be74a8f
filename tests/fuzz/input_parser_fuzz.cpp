// Drives the terminal input parser with arbitrary bytes, cut into reads at arbitrary places and
// with silences in between, as a terminal (or a line full of noise) could deliver them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/ui/screen/input_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where reads end and where the line falls silent.
  const std::uint8_t plan = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ui::InputParser parser;
  std::vector<ui::InputEvent> events;
  const std::size_t step = (plan & 0x0F) + 1;
  for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
    parser.Feed(bytes.substr(pos, step), &events);
    if ((plan & 0x10) && parser.Waiting()) parser.Timeout(&events);
  }
  parser.Timeout(&events);
  if (parser.Waiting()) {
    // Only an unfinished paste may keep bytes after a silence.
    parser.Feed("\x1b[201~", &events);
    parser.Timeout(&events);
    if (parser.Waiting()) std::abort();
  }
  for (const ui::InputEvent& e : events) {
    if (e.kind == ui::InputEvent::Kind::kNone || e.x < 0 || e.y < 0) std::abort();
    if (e.kind == ui::InputEvent::Kind::kKey && e.key_code == 0) std::abort();
  }
  return 0;
}
