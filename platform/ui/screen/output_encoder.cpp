#include "platform/ui/screen/output_encoder.h"

#include "platform/streams/cp866.h"

namespace ui {
namespace {

// The classic colour numbers run blue, green, cyan, red; the terminal's run red, green, yellow,
// blue.
constexpr int kAnsiOfColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(int n, std::string* out) { *out += std::to_string(n); }

int ForegroundCode(int colour) { return (colour & 8 ? 90 : 30) + kAnsiOfColour[colour & 7]; }
int BackgroundCode(int colour) { return (colour & 8 ? 100 : 40) + kAnsiOfColour[colour & 7]; }

}  // namespace

void OutputEncoder::SetMode(ScreenMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  valid_ = false;
}

void OutputEncoder::MoveTo(int x, int y, std::string* out) {
  if (x == x_ && y == y_) return;
  *out += "\x1b[";
  if (y == y_) {
    AppendNumber(x + 1, out);
    *out += 'G';
  } else {
    AppendNumber(y + 1, out);
    *out += ';';
    AppendNumber(x + 1, out);
    *out += 'H';
  }
  x_ = x;
  y_ = y;
}

void OutputEncoder::SetAttr(std::uint8_t attr, std::string* out) {
  if (attr == attr_) return;
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;
  if (mode_ == ScreenMode::kColor) {
    *out += "\x1b[";
    if (attr_ < 0) {
      AppendNumber(ForegroundCode(fg), out);
      *out += ';';
      AppendNumber(BackgroundCode(bg), out);
    } else {
      const int old_fg = attr_ & 0x0F;
      const int old_bg = attr_ >> 4;
      if (fg != old_fg) AppendNumber(ForegroundCode(fg), out);
      if (fg != old_fg && bg != old_bg) *out += ';';
      if (bg != old_bg) AppendNumber(BackgroundCode(bg), out);
    }
    *out += 'm';
  } else {
    // Without colours the attribute shows as the classic monochrome adapter showed it: a light
    // background is reverse video, a bright foreground bold, and on a monochrome screen
    // attribute 1 is underlined.
    *out += "\x1b[0";
    if (fg & 8) *out += ";1";
    if (mode_ == ScreenMode::kMonochrome && (attr & 0x77) == 0x01) *out += ";4";
    if (bg & 7) *out += ";7";
    *out += 'm';
  }
  attr_ = attr;
}

void OutputEncoder::SetCursorShape(CursorShape shape, std::string* out) {
  // Shape and visibility are separate settings of the terminal: hiding the cursor while cells
  // are written keeps its shape, so showing it again costs only the show.
  if (shape == CursorShape::kHidden) {
    if (visible_ != 0) *out += "\x1b[?25l";
    visible_ = 0;
    return;
  }
  const int wanted = static_cast<int>(shape);
  if (wanted != shape_) *out += shape == CursorShape::kBlock ? "\x1b[2 q" : "\x1b[4 q";
  if (visible_ != 1) *out += "\x1b[?25h";
  shape_ = wanted;
  visible_ = 1;
}

int OutputEncoder::Encode(const CellGrid& frame, int cursor_x, int cursor_y, CursorShape shape,
                          std::string* out) {
  if (frame.Columns() != shown_.Columns() || frame.Rows() != shown_.Rows()) {
    shown_.Resize(frame.Columns(), frame.Rows());
    valid_ = false;
  }
  const bool full = !valid_;
  if (full) {
    x_ = y_ = -1;
    attr_ = -1;
    visible_ = -1;
    shape_ = -1;
  }
  int sent = 0;
  for (int y = 0; y < frame.Rows(); ++y) {
    for (int x = 0; x < frame.Columns(); ++x) {
      const Cell& cell = frame.At(x, y);
      Cell& shown = shown_.At(x, y);
      if (!full && cell == shown) continue;
      // A visible cursor would flicker across the screen while the cells are written.
      if (sent == 0) SetCursorShape(CursorShape::kHidden, out);
      MoveTo(x, y, out);
      SetAttr(cell.attr, out);
      streams::AppendUtf8(*out, streams::Cp866ToGlyph(cell.ch));
      shown = cell;
      ++sent;
      ++x_;
      // With wrapping off the cursor stays on the last column; some terminals differ, so the
      // next cell gets an explicit move.
      if (x_ >= frame.Columns()) x_ = y_ = -1;
    }
  }
  if (!frame.Contains(cursor_x, cursor_y)) shape = CursorShape::kHidden;
  if (shape != CursorShape::kHidden) MoveTo(cursor_x, cursor_y, out);
  SetCursorShape(shape, out);
  valid_ = true;
  return sent;
}

}  // namespace ui
