/*
 * Draws a push button and turns mouse, key and broadcast events into its command. HandleEvent
 * decides whether an event is a press and then calls Press, which sends the command; drawing goes
 * through DrawState, which picks colours from the state bits and am_default_. SetState ties focus
 * to the default role: a focus change calls MakeDefault, which broadcasts to the owner, and the
 * button built with kBfDefault answers by giving up or taking back the role. Store and
 * LoadButtonFields must keep the same field order.
 */
#include "platform/ui/button.h"

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/hot_key.h"
#include "platform/ui/program.h"

namespace ui {

namespace {

// normal text, default text, selected text, disabled text, normal shortcut, default shortcut,
// selected shortcut, shadow
constexpr Palette kButtonPalette = "\x0A\x0B\x0C\x0D\x0E\x0E\x0E\x0F";

constexpr std::uint8_t kShadowTop = 0xDC;     // lower half block
constexpr std::uint8_t kShadowSide = 0xDB;    // full block
constexpr std::uint8_t kShadowBottom = 0xDF;  // upper half block
constexpr std::uint8_t kMarkLeft = 0x10;      // the arrows around a focused title
constexpr std::uint8_t kMarkRight = 0x11;

}  // namespace

Button::Button(const Rect& bounds, std::string title, std::uint16_t command, std::uint8_t flags)
    : View(bounds),
      title_(std::move(title)),
      command_(command),
      flags_(flags),
      am_default_((flags & kBfDefault) != 0) {
  SetOptions(options() | kOfSelectable | kOfFirstClick | kOfPreProcess | kOfPostProcess);
  // Without broadcasts the button would miss kCmDefault, the two default-role messages and
  // kCmCommandSetChanged.
  SetEventMask(event_mask() | kEvBroadcast);
  if (!CommandEnabled(command)) SetState(kSfDisabled, true);
}

void Button::Draw() { DrawState(false); }

void Button::DrawTitle(DrawBuffer& b, int width, int indent, std::uint16_t color,
                       bool marked) const {
  // The title starts at column 1 or later, which keeps the first face cell free for the left mark.
  // With width 9 and a title 2 cells long, (9 - 2 - 1) / 2 = 3, so it starts at column 3, or at 4
  // when indent is 1.
  int l;
  if ((flags_ & kBfLeftJust) != 0) {
    l = 1;
  } else {
    l = (width - CStrLen(title_) - 1) / 2;
    if (l < 1) l = 1;
  }
  b.MoveCStr(indent + l, title_, color);
  if (marked && Program::Instance() != nullptr &&
      Program::Instance()->screen_mode() == ScreenMode::kMonochrome) {
    b.PutChar(indent, kMarkLeft);
    b.PutChar(indent + width - 1, kMarkRight);
  }
}

void Button::DrawState(bool down) {
  // Each GetColor argument holds two palette positions, text in the low byte and shortcut in the
  // high byte: 0x0501 pairs normal text (1) with normal shortcut (5). Selected wins over default,
  // and neither shows unless the button is active.
  std::uint16_t color;
  if (GetState(kSfDisabled)) {
    color = GetColor(0x0404);
  } else {
    color = GetColor(0x0501);
    if (GetState(kSfActive)) {
      if (GetState(kSfSelected)) {
        color = GetColor(0x0703);
      } else if (am_default_) {
        color = GetColor(0x0602);
      }
    }
  }
  std::uint8_t shadow = MapColor(8);
  const int w = size().x - 1;
  // The last row belongs to the shadow, so a button 2 rows high has its title in row 0 and one 4
  // rows high in row 1.
  const int title_row = size().y / 2 - 1;
  for (int y = 0; y <= size().y - 2; ++y) {
    DrawBuffer b(size().x);
    b.MoveChar(0, ' ', static_cast<std::uint8_t>(color), size().x);
    int indent = 0;
    // In a view 10 cells wide w is 9: the raised face covers columns 0 to 8 with the shadow in 9;
    // pressed, column 0 takes the shadow colour and the face covers 1 to 9.
    if (down) {
      b.PutAttribute(0, shadow);
      indent = 1;
    } else {
      b.PutChar(w, y == 0 ? kShadowTop : kShadowSide);
      b.PutAttribute(w, shadow);
    }
    if (y == title_row && !title_.empty()) {
      DrawTitle(b, w, indent, color, GetState(kSfSelected));
    }
    WriteLine(0, y, size().x, 1, b);
  }
  // The shadow under the face, shifted right by one; a pressed button covers it.
  DrawBuffer bottom(size().x);
  bottom.MoveChar(0, ' ', shadow, size().x);
  if (!down) bottom.MoveChar(1, kShadowBottom, shadow, size().x - 1);
  WriteLine(0, size().y - 1, size().x, 1, bottom);
}

void Button::Press() {
  if (GetState(kSfDisabled)) return;
  if ((flags_ & kBfBroadcast) != 0) {
    Message(owner(), kEvBroadcast, command_, this);
  } else {
    PutEvent(Event::Command(command_, this));
  }
}

void Button::MakeDefault(bool enable) {
  // A kBfDefault button does not change its role on its own focus; it follows the two broadcasts
  // handled in HandleEvent.
  if ((flags_ & kBfDefault) != 0) return;
  // An ordinary button that takes the focus becomes the one Enter presses meanwhile.
  Message(owner(), kEvBroadcast, enable ? kCmGrabDefault : kCmReleaseDefault, this);
  am_default_ = enable;
  DrawView();
}

void Button::HandleEvent(Event& event) {
  if (event.what == kEvMouseDown && !GetState(kSfDisabled)) {
    View::HandleEvent(event);  // focuses the button
    // Track the mouse: the face shows pressed while the mouse is over it.
    bool down = false;
    // MouseEvent writes each new event into e, so the tracking works on a copy while the original
    // is kept for ClearEvent.
    Event e = event;
    do {
      bool inside = MouseInView(e.mouse.where);
      if (inside != down) {
        down = inside;
        DrawState(down);
      }
    } while (MouseEvent(e, kEvMouseMove | kEvMouseAuto));
    // The place of release decides: dragging off the face before letting go cancels the press. The
    // face is drawn raised again before the command is sent.
    bool inside = MouseInView(e.mouse.where);
    if (down) DrawState(false);
    if (inside) Press();
    ClearEvent(event);
    return;
  }
  View::HandleEvent(event);
  switch (event.what) {
    case kEvKeyDown: {
      if (GetState(kSfDisabled)) break;
      std::uint8_t hot = HotKeyOf(title_);
      bool plain = owner() != nullptr && owner()->phase() == Phase::kPostProcess;
      // Enter reaches a focused button through the dialog's kCmDefault (it took the default
      // role when it got the focus); Space presses it directly.
      bool space_press = GetState(kSfFocused) && event.key_down.CharCode() == ' ' &&
                         (owner() == nullptr || owner()->phase() == Phase::kFocused);
      if (KeyMatchesHotKey(event.key_down, hot, plain) || space_press) {
        if ((flags_ & kBfGrabFocus) != 0) Focus();
        Press();
        ClearEvent(event);
      }
      break;
    }
    case kEvBroadcast:
      switch (event.message.command) {
        case kCmDefault:
          if (am_default_ && !GetState(kSfDisabled)) {
            Press();
            ClearEvent(event);
          }
          break;
        case kCmGrabDefault:
        case kCmReleaseDefault:
          // The test on kBfDefault leaves the ordinary button that sent the broadcast alone, so it
          // keeps the am_default_ value MakeDefault gives it.
          if ((flags_ & kBfDefault) != 0) {
            am_default_ = event.message.command == kCmReleaseDefault;
            DrawView();
          }
          break;
        case kCmCommandSetChanged: {
          bool disabled = !CommandEnabled(command_);
          // Button::SetState redraws for the selected and active bits but not for kSfDisabled,
          // hence the explicit DrawView after a real change.
          if (disabled != GetState(kSfDisabled)) {
            SetState(kSfDisabled, disabled);
            DrawView();
          }
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void Button::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  if ((mask & (kSfSelected | kSfActive)) != 0) DrawView();
  if ((mask & kSfFocused) != 0) MakeDefault(enable);
}

Palette Button::GetPalette() const { return kButtonPalette; }

void Button::Store(streams::Stream& stream) const {
  View::Store(stream);
  stream.WritePString(title_);
  stream.WriteU16(command_);
  stream.WriteU8(flags_);
  stream.WriteU8(am_default_ ? 1 : 0);
}

void Button::LoadButtonFields(streams::Stream& stream) {
  LoadViewFields(stream);
  title_ = stream.ReadPString();
  command_ = stream.ReadU16();
  flags_ = stream.ReadU8();
  am_default_ = stream.ReadU8() != 0;
  // The stored state knows nothing of the commands this program has enabled.
  SetState(kSfDisabled, !CommandEnabled(command_));
}

std::unique_ptr<Button> Button::Load(streams::Stream& stream) {
  auto button = std::make_unique<Button>(Rect(), std::string(), 0, kBfNormal);
  button->LoadButtonFields(stream);
  return button;
}

}  // namespace ui
