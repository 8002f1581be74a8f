#include "platform/ui/program.h"

#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"

namespace ui {

Program* Program::instance_ = nullptr;

Program::Program(BackEnd& back_end, Parts parts)
    : Group(Rect(0, 0, back_end.Columns(), back_end.Rows())), back_end_(back_end) {
  instance_ = this;
  ResetCommands();
  SetState(kSfVisible | kSfSelected | kSfFocused | kSfModal | kSfExposed, true);
  SetOptions(0);
  Rect r = GetExtent();
  std::unique_ptr<StatusLineBase> status = parts.status_line ? parts.status_line(r) : nullptr;
  std::unique_ptr<View> menu = parts.menu_bar ? parts.menu_bar(r) : nullptr;
  std::unique_ptr<Desktop> desk;
  if (parts.desktop) {
    desk = parts.desktop(r);
  } else {
    Rect d = r;
    if (menu != nullptr) d.a.y = menu->GetBounds().b.y;
    if (status != nullptr) d.b.y = status->GetBounds().a.y;
    desk = std::make_unique<Desktop>(d);
  }
  // Back to front: the desktop, then the status line and the menu bar over it.
  if (desk != nullptr) desktop_ = Insert(std::move(desk));
  if (status != nullptr) status_line_ = Insert(std::move(status));
  if (menu != nullptr) menu_bar_ = Insert(std::move(menu));
}

Program::~Program() {
  // Nothing is drawn while the views go, and they may still ask for the program meanwhile.
  SetState(kSfVisible, false);
  while (First() != nullptr) Destroy(First());
  if (instance_ == this) instance_ = nullptr;
}

std::uint16_t Program::Run() {
  back_end_.Invalidate();
  DrawView();
  Flush();
  std::uint16_t result = Execute();
  Flush();
  return result;
}

std::uint16_t Program::ExecuteDialog(View* dialog) {
  if (dialog == nullptr || !dialog->Valid(kCmValid)) return kCmCancel;
  Group* host = desktop_ != nullptr ? static_cast<Group*>(desktop_) : this;
  return host->ExecView(dialog);
}

View* Program::InsertWindow(std::unique_ptr<View> window) {
  if (window == nullptr || !window->Valid(kCmValid)) return nullptr;
  Group* host = desktop_ != nullptr ? static_cast<Group*>(desktop_) : this;
  return host->Insert(std::move(window));
}

View* Program::SetMenuBar(std::unique_ptr<View> menu_bar) {
  if (menu_bar_ != nullptr) Destroy(menu_bar_);
  menu_bar_ = menu_bar != nullptr ? Insert(std::move(menu_bar)) : nullptr;
  return menu_bar_;
}

void Program::Idle() {
  if (status_line_ != nullptr) status_line_->Update();
  if (TakeCommandSetChanged()) Message(this, kEvBroadcast, kCmCommandSetChanged);
}

void Program::Flush() {
  // The cursor belongs to the end of the focus chain.
  View* v = this;
  while (auto* g = dynamic_cast<Group*>(v)) {
    if (g->current() == nullptr) break;
    v = g->current();
  }
  if (v == this) {
    back_end_.SetCursor(0, 0, CursorShape::kHidden);
  } else {
    v->ResetCursor();
  }
  back_end_.Flush();
}

bool Program::ToEvent(const InputEvent& in, Event* out) {
  Event e;
  switch (in.kind) {
    case InputEvent::Kind::kKey:
      e = Event::Key(in.key_code, in.shift_state);
      break;
    case InputEvent::Kind::kMouseDown:
      e = Event::Mouse(kEvMouseDown, Point{in.x, in.y}, in.buttons, in.double_click);
      break;
    case InputEvent::Kind::kMouseUp:
      e = Event::Mouse(kEvMouseUp, Point{in.x, in.y}, in.buttons);
      break;
    case InputEvent::Kind::kMouseMove:
      e = Event::Mouse(kEvMouseMove, Point{in.x, in.y}, in.buttons);
      break;
    case InputEvent::Kind::kMouseAuto:
      e = Event::Mouse(kEvMouseAuto, Point{in.x, in.y}, in.buttons);
      break;
    case InputEvent::Kind::kMouseWheel:
      e = Event::Mouse(kEvMouseWheel, Point{in.x, in.y}, in.buttons);
      e.mouse.wheel = in.wheel;
      break;
    case InputEvent::Kind::kNone:
    case InputEvent::Kind::kResize:
      return false;
  }
  e.mouse.shift_state = in.shift_state;
  *out = e;
  return true;
}

void Program::GetEvent(Event& event) {
  event = Event{};
  InputEvent in;
  bool got = false;
  if (pending_.empty()) {
    got = back_end_.WaitEvent(&in, 0);
    if (!got) {
      // Nothing waiting: this is the end of a batch. Idle, show the result, then block, unless
      // the idle step itself put an event.
      Idle();
      Flush();
      if (pending_.empty()) got = back_end_.WaitEvent(&in, kIdleWaitMs);
    }
  }
  if (!pending_.empty() && !got) {
    event = pending_.front();
    pending_.pop_front();
  } else {
    if (!got) return;
    if (in.kind == InputEvent::Kind::kResize) {
      SetScreenSize(back_end_.Columns(), back_end_.Rows());
      return;
    }
    if (!ToEvent(in, &event)) return;
  }
  // The status line sees keys (and presses on itself) before anyone else, modal views included,
  // so its keys work everywhere.
  if (status_line_ != nullptr && status_line_->GetState(kSfVisible)) {
    bool mine = event.what == kEvKeyDown ||
                (event.what == kEvMouseDown && status_line_->ContainsMouse(event) &&
                 FirstThat([&](View& v) { return v.ContainsMouse(event); }) == status_line_);
    if (mine) {
      // A key typed ahead (read with no idle step since a dialog closed, say) counts in the
      // context in focus now, not in the one the status line last showed.
      status_line_->Update();
      status_line_->HandleEvent(event);
    }
  }
}

bool Program::EscPressed() {
  bool esc = false;
  InputEvent in;
  while (!esc && back_end_.WaitEvent(&in, 0)) {
    if (in.kind == InputEvent::Kind::kResize) {
      SetScreenSize(back_end_.Columns(), back_end_.Rows());
      continue;
    }
    Event event;
    if (!ToEvent(in, &event)) continue;
    if (event.what == kEvKeyDown && event.key_down.key_code == kKeyEsc) {
      esc = true;
    } else {
      PutEvent(event);
    }
  }
  return esc;
}

void Program::PutEvent(const Event& event) {
  // A view that keeps putting back what nobody takes must not eat the memory.
  constexpr std::size_t kMaxPending = 64;
  if (pending_.size() < kMaxPending) pending_.push_back(event);
}

void Program::HandleEvent(Event& event) {
  if (event.what == kEvKeyDown) {
    KeyCode k = event.key_down.key_code;
    if (k >= kKeyAlt1 && k <= kKeyAlt9) {
      Event select = Event::Broadcast(kCmSelectWindowNum);
      select.message.info_long = (k - kKeyAlt1) / 0x100 + 1;
      if (desktop_ != nullptr) desktop_->HandleEvent(select);
      if (select.what == kEvNothing) {
        ClearEvent(event);
        return;
      }
    }
  }
  Group::HandleEvent(event);
  if (event.what == kEvCommand) {
    switch (event.message.command) {
      case kCmQuit:
        EndModal(kCmQuit);
        ClearEvent(event);
        break;
      case kCmTile:
        if (desktop_ != nullptr) {
          desktop_->Tile(desktop_->GetExtent());
          ClearEvent(event);
        }
        break;
      case kCmCascade:
        if (desktop_ != nullptr) {
          desktop_->Cascade(desktop_->GetExtent());
          ClearEvent(event);
        }
        break;
      default:
        break;
    }
  }
}

void Program::Draw() {
  DrawBuffer blank(size().x);
  WriteLine(0, 0, size().x, size().y, blank);
  Group::Draw();
}

Palette Program::GetPalette() const { return DefaultAppPalette(back_end_.Mode()); }

void Program::Suspend() { back_end_.Suspend(); }

void Program::Resume() {
  back_end_.Resume();
  back_end_.Invalidate();
  DrawView();
  Flush();
}

void Program::SetScreenSize(int columns, int rows) {
  back_end_.Invalidate();
  ChangeBounds(Rect(0, 0, columns, rows));
  Flush();
}

}  // namespace ui
