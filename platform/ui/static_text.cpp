/*
 * Draws text in three ways: wrapped lines, a format filled from parameters, and a one-line label
 * tied to another view. StaticText::Draw lays out whatever the virtual GetText returns, so
 * ParamText's formatted result is wrapped like plain text. Label draws text() itself on its first
 * row and remembers in light_ how it was last drawn, so that focus broadcasts redraw it only on a
 * difference.
 */
#include "platform/ui/static_text.h"

#include <cstdio>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/hot_key.h"
#include "platform/ui/text_layout.h"

namespace ui {

namespace {

constexpr Palette kStaticTextPalette = "\x06";
// normal text, selected text, normal shortcut, selected shortcut
constexpr Palette kLabelPalette = "\x07\x08\x09\x09";

}  // namespace

// --- StaticText ------------------------------------------------------------------------------

StaticText::StaticText(const Rect& bounds, std::string text)
    : View(bounds), text_(std::move(text)) {}

void StaticText::SetText(std::string text) {
  text_ = std::move(text);
  DrawView();
}

void StaticText::Draw() {
  std::uint8_t color = MapColor(1);
  std::string text = GetText();
  std::vector<TextLine> lines = LayoutText(text, size().x, size().y);
  for (int y = 0; y < size().y; ++y) {
    DrawBuffer b(size().x);
    // Each row is blanked first, so what a longer earlier text left behind disappears, also below
    // the last line.
    b.MoveChar(0, ' ', color, size().x);
    if (y < static_cast<int>(lines.size())) {
      b.MoveBuf(lines[static_cast<std::size_t>(y)].indent, lines[static_cast<std::size_t>(y)].text,
                color);
    }
    WriteLine(0, y, size().x, 1, b);
  }
}

Palette StaticText::GetPalette() const { return kStaticTextPalette; }

// --- ParamText -------------------------------------------------------------------------------

ParamText::ParamText(const Rect& bounds, std::string format, int param_count)
    : StaticText(bounds, std::move(format)), param_count_(param_count) {}

void ParamText::SetParams(std::vector<Param> params) {
  params_ = std::move(params);
  DrawView();
}

// Copies the format and replaces each conversion with the next parameter; %% gives a percent sign
// and uses none. "%5d%%" with 42 yields three spaces, then 42%. param_count_ plays no part here.
std::string ParamText::GetText() const {
  const std::string& f = text();
  std::string out;
  std::size_t next_param = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A conversion: flags "-" and "0", a width, an optional "l", then the kind.
    std::size_t j = i + 1;
    std::string conversion = "%";
    while (j < f.size() && (f[j] == '-' || f[j] == '0')) conversion += f[j++];
    int width = 0;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && width < 255) {
      width = width * 10 + (f[j] - '0');
      conversion += f[j++];
    }
    while (j < f.size() && f[j] == 'l') ++j;
    // A format that ends inside a conversion loses just that tail: "Total %5" gives "Total ".
    if (j >= f.size()) break;
    char kind = f[j];
    i = j;
    // A missing parameter is the integer 0, which %s turns into the text 0.
    Param p = next_param < params_.size() ? params_[next_param] : Param{std::int32_t{0}};
    ++next_param;
    char buf[300];
    if (kind == 's') {
      std::string s = std::holds_alternative<std::string>(p)
                          ? std::get<std::string>(p)
                          : std::to_string(std::get<std::int32_t>(p));
      // The string is cut to 255 bytes, and snprintf stops at the end of buf when a large width
      // asks for more.
      std::snprintf(buf, sizeof buf, (conversion + "s").c_str(), s.substr(0, 255).c_str());
    } else {
      long n = std::holds_alternative<std::int32_t>(p) ? std::get<std::int32_t>(p) : 0;
      if (kind == 'c') {
        std::snprintf(buf, sizeof buf, (conversion + "c").c_str(), static_cast<int>(n & 0xFF));
      } else if (kind == 'x' || kind == 'X' || kind == 'u') {
        // The "l" skipped while parsing is put back here because the argument is always a long.
        // Going through 32 bits first makes -1 print as 4294967295 even where long has 64.
        std::snprintf(buf, sizeof buf, (conversion + "l" + kind).c_str(),
                      static_cast<unsigned long>(static_cast<std::uint32_t>(n)));
      } else {
        // Takes every remaining kind, known or not, as a signed decimal.
        std::snprintf(buf, sizeof buf, (conversion + "ld").c_str(), n);
      }
    }
    out += buf;
  }
  return out;
}

// --- Label -----------------------------------------------------------------------------------

Label::Label(const Rect& bounds, std::string text, View* link)
    : StaticText(bounds, std::move(text)), link_(link) {
  SetOptions(options() | kOfPreProcess | kOfPostProcess);
  SetEventMask(event_mask() | kEvBroadcast);
}

void Label::Draw() {
  light_ = link_ != nullptr && link_->GetState(kSfFocused);
  // The low byte picks the text colour and the high byte the shortcut colour: 0x0402 means palette
  // entries 2 and 4, the selected pair, and 0x0301 entries 1 and 3.
  std::uint16_t color = light_ ? GetColor(0x0402) : GetColor(0x0301);
  DrawBuffer b(size().x);
  b.MoveChar(0, ' ', static_cast<std::uint8_t>(color), size().x);
  b.MoveCStr(1, text(), color);
  WriteLine(0, 0, size().x, 1, b);
  if (size().y > 1) {
    DrawBuffer blank(size().x);
    blank.MoveChar(0, ' ', static_cast<std::uint8_t>(color), size().x);
    WriteLine(0, 1, size().x, size().y - 1, blank);
  }
}

void Label::FocusLink(Event& event) {
  if (link_ != nullptr && (link_->options() & kOfSelectable) != 0 &&
      !link_->GetState(kSfDisabled)) {
    link_->Focus();
  }
  // The event is used up even when the link is null, disabled or not selectable.
  ClearEvent(event);
}

void Label::HandleEvent(Event& event) {
  StaticText::HandleEvent(event);
  if (event.what == kEvMouseDown) {
    FocusLink(event);
  } else if (event.what == kEvKeyDown) {
    std::uint8_t hot = HotKeyOf(text());
    // The bare letter counts only in the pass after the focused view, so a view that takes typed
    // letters gets them first.
    bool plain = owner() != nullptr && owner()->phase() == Phase::kPostProcess;
    if (KeyMatchesHotKey(event.key_down, hot, plain)) FocusLink(event);
  } else if (event.what == kEvBroadcast && link_ != nullptr &&
             (event.message.command == kCmReceivedFocus ||
              event.message.command == kCmReleasedFocus)) {
    // The broadcast may concern some other view, so the link's own state decides.
    bool light = link_->GetState(kSfFocused);
    if (light != light_) DrawView();
  }
}

Palette Label::GetPalette() const { return kLabelPalette; }

// --- Stored forms ----------------------------------------------------------------------------

void StaticText::Store(streams::Stream& stream) const {
  View::Store(stream);
  stream.WritePString(text_);
}

void StaticText::LoadStaticTextFields(streams::Stream& stream) {
  LoadViewFields(stream);
  text_ = stream.ReadPString();
}

std::unique_ptr<StaticText> StaticText::Load(streams::Stream& stream) {
  auto view = std::make_unique<StaticText>(Rect(), std::string());
  view->LoadStaticTextFields(stream);
  return view;
}

void ParamText::Store(streams::Stream& stream) const {
  StaticText::Store(stream);
  stream.WriteI16(static_cast<std::int16_t>(param_count_));
}

// The parameters themselves are not stored, so a loaded text formats every conversion from 0 until
// SetParams is called.
std::unique_ptr<ParamText> ParamText::Load(streams::Stream& stream) {
  auto view = std::make_unique<ParamText>(Rect(), std::string(), 0);
  view->LoadStaticTextFields(stream);
  view->param_count_ = stream.ReadI16();
  return view;
}

void Label::Store(streams::Stream& stream) const {
  StaticText::Store(stream);
  WritePeerRef(stream, *this, link_);
}

std::unique_ptr<Label> Label::Load(streams::Stream& stream) {
  auto view = std::make_unique<Label>(Rect(), std::string(), nullptr);
  view->LoadStaticTextFields(stream);
  ReadPeerRef(stream, &view->link_);
  return view;
}

}  // namespace ui
