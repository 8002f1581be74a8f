/*
 * Shows the items for one help context on a single row, with a hint after them, and turns clicks
 * and keys into commands. Update stores the context in shown_ctx_, and CurrentItems finds the
 * items from it for drawing, hit testing and keys, so all three work on the same set. While the
 * mouse is down HandleEvent redraws through DrawSelect with the item under it; Draw is the same
 * call with none.
 */
#include "platform/ui/status_line.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/menu_view.h"

namespace ui {

namespace {

// normal, disabled, shortcut, selected, selected disabled, selected shortcut
constexpr Palette kStatusPalette = "\x02\x03\x04\x05\x06\x07";
constexpr std::uint8_t kHintSeparator = 0xB3;

}  // namespace

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusDef> defs)
    : StatusLineBase(bounds), defs_(std::move(defs)) {
  SetOptions(options() | kOfPreProcess);
  SetEventMask(event_mask() | kEvBroadcast);
  SetGrowMode(kGfGrowLoY | kGfGrowHiX | kGfGrowHiY);
}

std::string StatusLine::Hint(std::uint16_t) { return {}; }

const std::vector<StatusItem>* StatusLine::CurrentItems() const {
  // The first match wins, so a narrow range has to come before a wide one that also holds it.
  for (const StatusDef& def : defs_) {
    if (shown_ctx_ >= def.min && shown_ctx_ <= def.max) return &def.items;
  }
  return nullptr;
}

void StatusLine::Update() {
  Group* top = TopGroup();
  std::uint16_t ctx = top != nullptr ? top->GetHelpCtx() : kHcNoContext;
  // shown_ctx_ starts at 0, which can equal the real context, so drawn_once_ makes sure the first
  // call still draws.
  if (ctx != shown_ctx_ || !drawn_once_) {
    shown_ctx_ = ctx;
    DrawView();
  }
}

const StatusItem* StatusLine::ItemAt(Point screen) const {
  const std::vector<StatusItem>* items = CurrentItems();
  if (items == nullptr || !MouseInView(screen)) return nullptr;
  Point p = MakeLocal(screen);
  if (p.y != 0) return nullptr;
  int x = 0;
  for (const StatusItem& item : *items) {
    if (item.text.empty()) continue;
    // An item covers its text and a blank on either side: widths 4 and 6 take columns 0..5 and
    // 6..13.
    int next = x + CStrLen(item.text) + 2;
    if (p.x >= x && p.x < next) return &item;
    x = next;
  }
  return nullptr;
}

void StatusLine::SetRightMargin(int columns) {
  right_margin_ = std::max(columns, 0);
  DrawView();
}

void StatusLine::DrawSelect(const StatusItem* selected) {
  drawn_once_ = true;
  const MenuColors colors(*this);
  const std::uint16_t normal = colors.normal;
  DrawBuffer b(size().x);
  b.MoveChar(0, ' ', static_cast<std::uint8_t>(normal), size().x);
  const int width = std::max(size().x - right_margin_, 0);
  int x = 0;
  if (const std::vector<StatusItem>* items = CurrentItems()) {
    for (const StatusItem& item : *items) {
      if (item.text.empty()) continue;
      int l = CStrLen(item.text);
      // The text ends at column x + l, which must lie before width. Drawing stops at the first
      // item that doesn't fit, even if a later one is shorter.
      if (x + l >= width) break;
      const bool enabled = CommandEnabled(item.command);
      // Compared by address, so selected must point into the current items, as ItemAt's result
      // does.
      const bool lit = &item == selected;
      std::uint16_t color = colors.Pick(enabled, lit);
      b.MoveChar(x, ' ', static_cast<std::uint8_t>(color), 1);
      b.MoveCStr(x + 1, item.text, color);
      b.MoveChar(x + l + 1, ' ', static_cast<std::uint8_t>(color), 1);
      x += l + 2;
    }
  }
  if (x < width - 2) {
    std::string hint = Hint(shown_ctx_);
    if (!hint.empty()) {
      b.PutChar(x, kHintSeparator);
      // The test above leaves at least one column here, so the unsigned length can't wrap: width
      // 40 and x 30 leave 8.
      hint.resize(std::min(hint.size(), static_cast<std::size_t>(width - (x + 2))));
      b.MoveStr(x + 2, hint, static_cast<std::uint8_t>(normal));
    }
  }
  WriteLine(0, 0, size().x, 1, b);
}

void StatusLine::Draw() { DrawSelect(nullptr); }

void StatusLine::HandleEvent(Event& event) {
  StatusLineBase::HandleEvent(event);
  switch (event.what) {
    case kEvMouseDown: {
      const StatusItem* lit = nullptr;
      Event e = event;
      do {
        const StatusItem* under = ItemAt(e.mouse.where);
        if (under != lit) {
          lit = under;
          DrawSelect(lit);
        }
      } while (MouseEvent(e, kEvMouseMove));
      // The last mouse position decides, so sliding off the items before letting go cancels the
      // choice.
      const StatusItem* chosen = ItemAt(e.mouse.where);
      if (lit != nullptr) DrawSelect(nullptr);
      if (chosen != nullptr && CommandEnabled(chosen->command)) {
        PutEvent(Event::Command(chosen->command));
      }
      ClearEvent(event);
      break;
    }
    case kEvKeyDown:
      if (const std::vector<StatusItem>* items = CurrentItems()) {
        for (const StatusItem& item : *items) {
          // Items with empty text are skipped when drawing but still match here, which allows a
          // key that isn't shown. A disabled item is passed over, so a later one with the same key
          // can fire.
          if (item.key_code == event.key_down.key_code && CommandEnabled(item.command)) {
            // The key becomes the command where it stands, so it goes on through the focus
            // chain like any command.
            event = Event::Command(item.command);
            return;
          }
        }
      }
      break;
    case kEvBroadcast:
      if (event.message.command == kCmCommandSetChanged) DrawView();
      break;
    default:
      break;
  }
}

Palette StatusLine::GetPalette() const { return kStatusPalette; }

// The right margin is not stored; it is 0 after loading until SetRightMargin is called.
void StatusLine::Store(streams::Stream& stream) const {
  View::Store(stream);
  WriteStatusDefs(stream, defs_);
}

void StatusLine::LoadStatusFields(streams::Stream& stream) {
  LoadViewFields(stream);
  defs_ = ReadStatusDefs(stream);
}

std::unique_ptr<StatusLine> StatusLine::Load(streams::Stream& stream) {
  auto line = std::make_unique<StatusLine>(Rect(), std::vector<StatusDef>{});
  line->LoadStatusFields(stream);
  return line;
}

}  // namespace ui
