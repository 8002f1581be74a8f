/*
 * Keeps a text in memory as a list of lines and paints the part of it that the scroll position
 * selects. Both constructors end in TakeLines, which applies the size caps and sets the scroll
 * limit, so drawing and key scrolling need not know whether the text came from a file or from the
 * caller. Keys move the position through ScrollTo, and Draw takes it from delta(). A failed read
 * leaves an empty text and clears valid_, which Valid reports for kCmValid.
 */
#include "mover/text_file_viewer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/os/charset.h"
#include "platform/streams/cp866.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"

namespace mover {

namespace {

// The three entries map onto the owner's scroller entries.
constexpr ui::Palette kTextViewerPalette = "\x06\x07\x08";

}  // namespace

TextFileViewer::TextFileViewer(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar,
                               ui::ScrollBar* v_scroll_bar, std::string file_name)
    : Scroller(bounds, h_scroll_bar, v_scroll_bar), file_name_(std::move(file_name)) {
  SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
  ReadFile();
}

TextFileViewer::TextFileViewer(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar,
                               ui::ScrollBar* v_scroll_bar, std::string name,
                               std::vector<std::string> lines)
    : Scroller(bounds, h_scroll_bar, v_scroll_bar), file_name_(std::move(name)) {
  SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
  TakeLines(std::move(lines));
}

void TextFileViewer::ReadFile() {
  valid_ = true;
  // Only a regular file is read: a directory opens without a line to give, and a pipe or a
  // device could keep the program waiting.
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(file_name_, error);
  std::ifstream in;
  if (regular) in.open(file_name_, std::ios::binary);
  if (!regular || !in) {
    valid_ = false;
    // Resets the limit to (0, 0) together with the text, so the keys find nothing to scroll.
    TakeLines({});
    // Paths are native (UTF-8); the box shows code page 866.
    ui::MessageBox("Cannot open file " + streams::Utf8ToCp866(file_name_) + ".",
                   ui::kMfError | ui::kMfOKButton);
    return;
  }
  const bool utf8 = os::CurrentExternalCharset() == os::ExternalCharset::kUtf8;
  std::vector<std::string> lines;
  std::string line;
  // The count is tested before the read, so reading ends at the cap however long the file is.
  while (lines.size() < kMaxLines && std::getline(in, line)) {
    // Binary mode leaves the CR of a CR LF line end in the string; kept, it would be drawn as a
    // character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Conversion comes before TakeLines cuts, so the length cap counts code page 866 bytes, one
    // per screen cell, and cannot split a UTF-8 sequence.
    lines.push_back(utf8 ? streams::Utf8ToCp866(line) : line);
  }
  TakeLines(std::move(lines));
}

void TextFileViewer::TakeLines(std::vector<std::string> lines) {
  if (lines.size() > kMaxLines) lines.resize(kMaxLines);
  std::size_t longest = 0;
  for (std::string& line : lines) {
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    longest = std::max(longest, line.size());
  }
  lines_ = std::move(lines);
  SetLimit(static_cast<int>(longest), static_cast<int>(lines_.size()));
}

bool TextFileViewer::Valid(std::uint16_t command) {
  return command == ui::kCmValid ? valid_ : true;
}

void TextFileViewer::Draw() {
  for (int row = 0; row < size().y; ++row) {
    ui::DrawBuffer b(size().x);
    b.MoveChar(0, ' ', kAttribute, size().x);
    const int index = delta().y + row;
    if (index >= 0 && static_cast<std::size_t>(index) < lines_.size()) {
      const std::string& line = lines_[static_cast<std::size_t>(index)];
      const std::size_t from = static_cast<std::size_t>(std::max(0, delta().x));
      // A line that ends left of the view stays blank: at delta().x 10 an 8-character line shows
      // nothing. The test also keeps substr from throwing on a start beyond the end.
      if (from < line.size()) {
        b.MoveBuf(0, std::string_view(line).substr(from, static_cast<std::size_t>(size().x)),
                  kAttribute);
      }
    }
    WriteLine(0, row, size().x, 1, b);
  }
}

void TextFileViewer::ScrollByKey(ui::Event& event) {
  // A page is one row less than the view, so one row of the old page stays visible: 20 rows move
  // by 19. A view of one row still moves by 1.
  const int page = std::max(1, size().y - 1);
  int x = delta().x;
  int y = delta().y;
  switch (event.key_down.key_code) {
    case ui::kKeyUp:
      --y;
      break;
    case ui::kKeyDown:
      ++y;
      break;
    case ui::kKeyLeft:
      --x;
      break;
    case ui::kKeyRight:
      ++x;
      break;
    case ui::kKeyPgUp:
      y -= page;
      break;
    case ui::kKeyPgDn:
      y += page;
      break;
    case ui::kKeyHome:
      x = 0;
      break;
    case ui::kKeyEnd:
      x = limit().x - size().x;
      break;
    case ui::kKeyCtrlPgUp:
      y = 0;
      break;
    case ui::kKeyCtrlPgDn:
      y = limit().y - size().y;
      break;
    default:
      // Other keys leave the event uncleared, so another view can still handle them.
      return;
  }
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  // With 30 lines in 20 rows y ends at 10; with 5 lines it stays 0.
  x = std::clamp(x, 0, std::max(0, limit().x - size().x));
  y = std::clamp(y, 0, std::max(0, limit().y - size().y));
  ScrollTo(x, y);
  ClearEvent(event);
}

void TextFileViewer::HandleEvent(ui::Event& event) {
  Scroller::HandleEvent(event);
  if (event.what == ui::kEvBroadcast && event.message.command == mover_cm::kQueryTextViewer) {
    ClearEvent(event);
  } else if (event.what == ui::kEvKeyDown && GetState(ui::kSfFocused)) {
    ScrollByKey(event);
  }
}

ui::Palette TextFileViewer::GetPalette() const { return kTextViewerPalette; }

}  // namespace mover
