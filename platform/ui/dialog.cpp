/*
 * Builds an unnumbered gray window that can be moved and closed, and turns keys and commands into
 * the end of a modal run. Esc and Enter are not acted on directly: each is cleared and posted
 * again as a command or broadcast, which then comes back through normal event handling.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"

namespace ui {

Dialog::Dialog(const Rect& bounds, std::string title)
    : Window(bounds, std::move(title), kWnNoNumber) {
  SetGrowMode(0);
  SetFlags(kWfMove | kWfClose);
  SetPalette(WindowPalette::kGray);
  SetOptions(options() | kOfVersion20);
}

void Dialog::HandleEvent(Event& event) {
  Window::HandleEvent(event);
  // The window goes first, so a key or command that it or a control has cleared no longer matches
  // here.
  switch (event.what) {
    case kEvKeyDown:
      if (event.key_down.key_code == kKeyEsc) {
        ClearEvent(event);
        PutEvent(Event::Command(kCmCancel));
      } else if (event.key_down.key_code == kKeyEnter) {
        ClearEvent(event);
        PutEvent(Event::Broadcast(kCmDefault));
      }
      break;
    case kEvCommand:
      switch (event.message.command) {
        case kCmOK:
        case kCmCancel:
        case kCmYes:
        case kCmNo:
          // Outside a modal run the command stays uncleared for others to handle.
          if (GetState(kSfModal)) {
            EndModal(event.message.command);
            ClearEvent(event);
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

bool Dialog::Valid(std::uint16_t command) {
  if (command == kCmCancel) return true;
  return Group::Valid(command);
}

// Dialogs draw in the gray dialog entries of the application palette whatever window palette
// they carry: the application palette has no room for the other two.
Palette Dialog::GetPalette() const { return DialogPalette(); }

std::unique_ptr<Dialog> Dialog::Load(streams::Stream& stream) {
  std::unique_ptr<Dialog> dialog(new Dialog(StreamLoadTag{}));
  dialog->LoadWindowFields(stream);
  return dialog;
}

}  // namespace ui
