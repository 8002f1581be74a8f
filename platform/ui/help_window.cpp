/*
 * Shows one help topic at a time in a scrolling view and lets the user select and follow its cross
 * references. SwitchToTopic loads a topic, joins its paragraphs into text_ and has Layout cut that
 * into lines_, which hold offsets into text_, not copies. Drawing, hit testing and scrolling
 * convert between these byte offsets and screen positions, so lines_ must be rebuilt whenever
 * text_ or the width changes. The window around the viewer supplies scroll bars and turns Esc into
 * a close command.
 */
#include "platform/ui/help_window.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

#include "platform/ui/commands.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/text_layout.h"

namespace ui {

namespace {

// normal text, cross reference, selected cross reference
constexpr Palette kHelpViewerPalette = "\x06\x07\x08";
// frame passive, frame active, frame icons, scroll bar page, scroll bar controls, then the
// viewer's three
constexpr Palette kHelpWindowPalette = "\x40\x41\x42\x43\x44\x45\x46\x47";
constexpr int kWheelLines = 3;

// The lines of an unwrapped paragraph. Byte 10, 13 or 13 10 ends a line, as in wrapped ones,
// and a break at the very end starts no further line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The pieces are views into text, because Layout subtracts pointers to get their offsets. Two
  // breaks in a row give an empty line: "a", 10, 10, "b" becomes "a", "", "b".
  std::vector<std::string_view> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t end = text.find_first_of("\r\n", p);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(p, end - p));
    p = end;
    if (p < text.size() && text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
    if (p < text.size()) ++p;
  }
  return lines;
}

}  // namespace

// --- HelpViewer -------------------------------------------------------------------------------

HelpViewer::HelpViewer(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar,
                       HelpFile& file, std::uint16_t context)
    : Scroller(bounds, h_scroll_bar, v_scroll_bar), file_(file) {
  SetGrowMode(kGfGrowHiX | kGfGrowHiY);
  SetEventMask(event_mask() | kEvMouseWheel);
  SwitchToTopic(context);
}

// The context is passed by value, so a caller may hand in the target of one of topic_'s own
// references although topic_ is replaced here.
void HelpViewer::SwitchToTopic(std::uint16_t context) {
  context_ = context;
  topic_ = file_.GetTopic(context);
  text_ = topic_.Text();
  selected_ = topic_.cross_refs.empty() ? -1 : 0;
  Layout();
  // Drops the position left from the previous topic before ScrollToSelected works out its move
  // from delta().
  ScrollTo(0, 0);
  if (selected_ >= 0) ScrollToSelected();
  DrawView();
}

void HelpViewer::Layout() {
  const int width = std::max(1, size().x);
  lines_.clear();
  const std::string_view all(text_);
  std::size_t base = 0;
  for (const HelpParagraph& paragraph : topic_.paragraphs) {
    // The slice comes from text_, not topic_, because line offsets are pointer differences from
    // all.data() and cross references count through the whole text. After a first paragraph of 40
    // bytes, the second slice starts at offset 40.
    const std::string_view text = all.substr(base, paragraph.text.size());
    base += paragraph.text.size();
    if (paragraph.wrap) {
      for (const TextLine& line : LayoutText(text, width, INT_MAX)) {
        lines_.push_back({static_cast<int>(line.text.data() - all.data()),
                          static_cast<int>(line.text.size()), line.indent});
      }
    } else {
      for (std::string_view line : SplitLines(text)) {
        lines_.push_back(
            {static_cast<int>(line.data() - all.data()), static_cast<int>(line.size()), 0});
      }
    }
  }
  int widest = 0;
  for (const Line& line : lines_) widest = std::max(widest, line.indent + line.length);
  SetLimit(widest, static_cast<int>(lines_.size()));
}

std::string HelpViewer::LineText(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  const Line& l = lines_[static_cast<std::size_t>(line)];
  return std::string(static_cast<std::size_t>(l.indent), ' ') +
         text_.substr(static_cast<std::size_t>(l.offset), static_cast<std::size_t>(l.length));
}

// Finds the first line that ends after offset. With lines at bytes 0-4 and 6-10, offset 5, a space
// dropped by the wrap, gives the second line. An offset past the end gives the last line, an empty
// layout 0.
int HelpViewer::LineOf(int offset) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (offset < lines_[i].offset + lines_[i].length) return static_cast<int>(i);
  }
  return std::max(0, LineCount() - 1);
}

Point HelpViewer::CrossRefPosition(int index) const {
  const int offset = topic_.cross_refs[static_cast<std::size_t>(index)].offset;
  const int line = LineOf(offset);
  if (lines_.empty()) return {0, 0};
  const Line& l = lines_[static_cast<std::size_t>(line)];
  // A byte dropped by a wrap lies before the line LineOf returns, so the difference is held at 0.
  return {l.indent + std::max(0, offset - l.offset), line};
}

int HelpViewer::CrossRefAt(Point local) const {
  const int line = delta().y + local.y;
  if (local.y < 0 || line >= LineCount()) return -1;
  const Line& l = lines_[static_cast<std::size_t>(line)];
  // Undoes the scrolling and the indent: with delta().x 10, local.x 3 and indent 4, the byte is
  // l.offset + 9. A column inside the indent or past the line's end fails the range test below.
  const int offset = l.offset + local.x + delta().x - l.indent;
  if (offset < l.offset || offset >= l.offset + l.length) return -1;
  for (std::size_t i = 0; i < topic_.cross_refs.size(); ++i) {
    const HelpCrossRef& ref = topic_.cross_refs[i];
    if (offset >= ref.offset && offset < ref.offset + ref.length) return static_cast<int>(i);
  }
  return -1;
}

void HelpViewer::SelectCrossRef(int index) {
  const int count = static_cast<int>(topic_.cross_refs.size());
  if (count == 0) return;
  // In C++ the remainder keeps the sign, so count is added before the second one: with 3
  // references, -1 gives 2 and 3 gives 0.
  selected_ = ((index % count) + count) % count;
  ScrollToSelected();
  DrawView();
}

void HelpViewer::ScrollToSelected() {
  const Point p = CrossRefPosition(selected_);
  Point d = delta();
  if (p.y < d.y) {
    d.y = p.y;
  } else if (p.y >= d.y + size().y) {
    d.y = p.y - size().y + 1;
  }
  if (p.x < d.x) {
    d.x = p.x;
  } else if (p.x >= d.x + size().x) {
    d.x = p.x - size().x + 1;
  }
  if (d != delta()) ScrollTo(d.x, d.y);
}

void HelpViewer::Draw() {
  const std::uint8_t normal = MapColor(1);
  const std::uint8_t keyword = MapColor(2);
  const std::uint8_t chosen = MapColor(3);
  const int width = size().x;
  for (int y = 0; y < size().y; ++y) {
    DrawBuffer b(width);
    b.MoveChar(0, ' ', normal, width);
    const int index = delta().y + y;
    if (index < LineCount()) {
      const Line& line = lines_[static_cast<std::size_t>(index)];
      const int shift = line.indent - line.offset - delta().x;  // column = offset + shift
      // Clips the line to the view in byte offsets. With indent 4, offset 100 and delta().x 10,
      // shift is -106, so drawing starts with byte 106 in column 0.
      const int first = std::max(line.offset, -shift);
      const int end = std::min(line.offset + line.length, width - shift);
      for (int o = first; o < end; ++o) {
        b.PutChar(o + shift, static_cast<std::uint8_t>(text_[static_cast<std::size_t>(o)]));
      }
      for (std::size_t r = 0; r < topic_.cross_refs.size(); ++r) {
        const HelpCrossRef& ref = topic_.cross_refs[r];
        // A reference that runs over several lines is clipped to each of them, so each line
        // colours its own part.
        const int from = std::max<int>(first, ref.offset);
        const int to = std::min<int>(end, ref.offset + ref.length);
        const std::uint8_t attr = static_cast<int>(r) == selected_ ? chosen : keyword;
        for (int o = from; o < to; ++o) b.PutAttribute(o + shift, attr);
      }
    }
    WriteLine(0, y, width, 1, b);
  }
}

void HelpViewer::HandleEvent(Event& event) {
  Scroller::HandleEvent(event);
  switch (event.what) {
    case kEvKeyDown:
      switch (event.key_down.key_code) {
        case kKeyTab:
          SelectCrossRef(selected_ + 1);
          ClearEvent(event);
          break;
        case kKeyShiftTab:
          SelectCrossRef(selected_ - 1);
          ClearEvent(event);
          break;
        case kKeyEnter:
          if (selected_ >= 0) {
            SwitchToTopic(topic_.cross_refs[static_cast<std::size_t>(selected_)].topic);
            ClearEvent(event);
          }
          break;
        default:
          break;
      }
      break;
    case kEvMouseDown: {
      const int ref = CrossRefAt(MakeLocal(event.mouse.where));
      if (ref >= 0 && event.mouse.double_click) {
        SwitchToTopic(topic_.cross_refs[static_cast<std::size_t>(ref)].topic);
      } else if (ref >= 0) {
        SelectCrossRef(ref);
      }
      ClearEvent(event);
      break;
    }
    case kEvMouseWheel:
      ScrollTo(delta().x, std::max(0, delta().y + kWheelLines * event.mouse.wheel));
      ClearEvent(event);
      break;
    default:
      break;
  }
}

void HelpViewer::ChangeBounds(const Rect& bounds) {
  // The base class must take the new size first, because Layout wraps to size().x.
  Scroller::ChangeBounds(bounds);
  Layout();
  DrawView();
}

Palette HelpViewer::GetPalette() const { return kHelpViewerPalette; }

// --- HelpWindow -------------------------------------------------------------------------------

HelpWindow::HelpWindow(HelpFile& file, std::uint16_t context)
    : Window(Rect(Point{0, 0}, kSize), "Help", kWnNoNumber) {
  SetOptions(options() | kOfCentered);
  ScrollBar* h_bar = StandardScrollBar(kSbHorizontal | kSbHandleKeyboard);
  ScrollBar* v_bar = StandardScrollBar(kSbVertical | kSbHandleKeyboard);
  Rect r = GetExtent();
  r.Grow(-2, -1);
  viewer_ = Insert(std::make_unique<HelpViewer>(r, h_bar, v_bar, file, context));
}

void HelpWindow::HandleEvent(Event& event) {
  Window::HandleEvent(event);
  if (event.what == kEvKeyDown && event.key_down.key_code == kKeyEsc) {
    // Esc does what the close box does, so both end a modal run the same way.
    ClearEvent(event);
    // Queued rather than acted on here, so that Window::HandleEvent receives it like a command
    // from the close box.
    PutEvent(Event::Command(kCmClose, this));
  } else if (event.what == kEvCommand && event.message.command == kCmCancel && GetState(kSfModal)) {
    // A modal window answers its close box with kCmCancel (Window::HandleEvent).
    ClearEvent(event);
    EndModal(kCmCancel);
  }
}

Palette HelpWindow::GetPalette() const { return kHelpWindowPalette; }

}  // namespace ui
