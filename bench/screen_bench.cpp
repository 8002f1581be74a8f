// The screen back ends must keep up with a terminal: parsing input takes time in proportion to
// its length (a large paste may not rescan what it already parsed), and a frame in which one
// cell changed costs a few bytes however large the screen. Prints the figures; exits 1 when
// doubling the input more than 2.5-folds the parse time, or a one-cell change of a 200 x 60
// screen costs more than 32 bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/screen/input_parser.h"
#include "platform/ui/screen/output_encoder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxRatio = 2.5;
constexpr std::size_t kMaxBytesPerCell = 32;

// A bracketed paste of Cyrillic and Latin text with line ends, arriving in reads of 4 KB.
double ParseSeconds(std::size_t bytes) {
  std::string input = "\x1b[200~";
  while (input.size() < bytes) input += "Статья о ссылках, line of text\r\n";
  input += "\x1b[201~";
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    ui::InputParser parser;
    std::vector<ui::InputEvent> events;
    events.reserve(input.size());
    const Clock::time_point start = Clock::now();
    for (std::size_t pos = 0; pos < input.size(); pos += 4096) {
      parser.Feed(std::string_view(input).substr(pos, 4096), &events);
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const double small = ParseSeconds(4 << 20);
  const double large = ParseSeconds(8 << 20);
  const double ratio = large / small;
  std::printf("parse: 4 MB %.3f s, 8 MB %.3f s, ratio %.2f (limit %.1f)\n", small, large, ratio,
              kMaxRatio);

  ui::CellGrid frame(200, 60);
  ui::OutputEncoder encoder;
  std::string out;
  encoder.Encode(frame, 0, 0, ui::CursorShape::kUnderline, &out);
  const std::size_t full = out.size();
  const int frames = 2000;
  std::size_t bytes = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    // A key typed into an input line: one cell changes and the cursor moves on.
    frame.At(i % 200, 30) = ui::Cell{static_cast<std::uint8_t>('a' + i % 26), 0x1F};
    out.clear();
    encoder.Encode(frame, (i + 1) % 200, 30, ui::CursorShape::kUnderline, &out);
    bytes = std::max(bytes, out.size());
  }
  const double per_frame = std::chrono::duration<double>(Clock::now() - start).count() / frames;
  std::printf(
      "encode 200 x 60: full frame %zu bytes; one changed cell at most %zu bytes, %.1f us\n", full,
      bytes, per_frame * 1e6);

  bool ok = true;
  if (ratio > kMaxRatio) {
    std::printf("FAIL: parsing does not grow in proportion to the input\n");
    ok = false;
  }
  if (bytes > kMaxBytesPerCell) {
    std::printf("FAIL: a one-cell change costs too many bytes\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
