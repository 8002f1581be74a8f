/*
 * Edits one line of text that may be wider than the view. data_ holds the text, and the cursor,
 * the first byte shown and the selection are byte offsets into it; drawing starts at column 1
 * because the edge columns are kept for scroll arrows. Typing, Backspace and Del change data_
 * first and then pass through CheckValid, which restores the old text if the validator refuses the
 * new one. GetData and SetData exchange the text with a record, Store and LoadInputLineFields with
 * a stream.
 */
#include "platform/ui/input_line.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"

namespace ui {

namespace {

// passive, active, selected text, arrows
constexpr Palette kInputLinePalette = "\x13\x13\x14\x15";

constexpr std::uint8_t kLeftArrow = 0x11;
constexpr std::uint8_t kRightArrow = 0x10;
// The length has to fit in one byte, both in the stored string and at the start of GetData's
// record.
constexpr int kMaxStoredLength = 255;

bool ShiftHeld(const Event& e) { return (e.key_down.shift_state & kShiftAny) != 0; }

}  // namespace

InputLine::InputLine(const Rect& bounds, int max_length, std::unique_ptr<Validator> validator)
    : View(bounds),
      max_length_(std::clamp(max_length, 0, kMaxStoredLength)),
      validator_(std::move(validator)) {
  SetState(kSfCursorVis, true);
  SetOptions(options() | kOfSelectable | kOfFirstClick | kOfVersion20);
}

InputLine::~InputLine() = default;

void InputLine::SetValidator(std::unique_ptr<Validator> validator) {
  validator_ = std::move(validator);
}

// Cuts the text first, then clamps the positions to what is left. sel_end is clamped from
// sel_start_ upwards, so the pair is never reversed: 5 and 1 on "abc" become 3 and 3.
void InputLine::SetFields(int cur_pos, int first_pos, int sel_start, int sel_end,
                          std::string data) {
  // Stored positions come from files: keep them inside the text.
  if (static_cast<int>(data.size()) > max_length_)
    data.resize(static_cast<std::size_t>(max_length_));
  data_ = std::move(data);
  const int n = static_cast<int>(data_.size());
  cur_pos_ = std::clamp(cur_pos, 0, n);
  first_pos_ = std::clamp(first_pos, 0, n);
  sel_start_ = std::clamp(sel_start, 0, n);
  sel_end_ = std::clamp(sel_end, sel_start_, n);
}

void InputLine::SetText(std::string_view text) {
  data_.assign(text.substr(0, static_cast<std::size_t>(max_length_)));
  cur_pos_ = static_cast<int>(data_.size());
  first_pos_ = 0;
  sel_start_ = sel_end_ = 0;
  if (GetState(kSfSelected)) {
    SelectAll(true);
  } else {
    ScrollToCursor();
    DrawView();
  }
}

bool InputLine::CanScroll(int delta) const {
  if (delta < 0) return first_pos_ > 0;
  // The 2 stands for the two edge columns. With 20 bytes in a view 12 wide, scrolling right ends
  // at first_pos_ 10, where 20 - 10 + 2 is no longer above 12.
  if (delta > 0) return static_cast<int>(data_.size()) - first_pos_ + 2 > size().x;
  return false;
}

void InputLine::Draw() {
  std::uint8_t color = MapColor(GetState(kSfFocused) ? 2 : 1);
  DrawBuffer b(size().x);
  b.MoveChar(0, ' ', color, size().x);
  const int width = std::max(0, TextWidth());
  if (first_pos_ < static_cast<int>(data_.size())) {
    std::string_view shown = std::string_view(data_).substr(static_cast<std::size_t>(first_pos_),
                                                            static_cast<std::size_t>(width));
    b.MoveBuf(1, shown, color);
  }
  if (CanScroll(1)) b.MoveChar(size().x - 1, kRightArrow, MapColor(4), 1);
  if (GetState(kSfSelected)) {
    if (CanScroll(-1)) b.MoveChar(0, kLeftArrow, MapColor(4), 1);
    int l = std::max(0, sel_start_ - first_pos_);
    int r = std::min(width, sel_end_ - first_pos_);
    // Character 0 changes the colour only and leaves the text. With first_pos_ 4 and a selection
    // from 2 to 7, l is 0 and r is 3, so columns 1 to 3 are coloured.
    if (l < r) b.MoveChar(l + 1, 0, MapColor(3), r - l);
  }
  WriteLine(0, 0, size().x, size().y, b);
  SetCursor(cur_pos_ - first_pos_ + 1, 0);
}

void InputLine::ScrollToCursor() {
  const int width = std::max(1, TextWidth());
  if (cur_pos_ < first_pos_) {
    first_pos_ = cur_pos_;
  } else if (cur_pos_ - first_pos_ >= width) {
    // Puts the cursor in the last text column: at width 10, cursor 10 and first_pos_ 0 give
    // first_pos_ 1.
    first_pos_ = cur_pos_ - width + 1;
  }
  first_pos_ = std::clamp(first_pos_, 0, static_cast<int>(data_.size()));
  SetCursor(cur_pos_ - first_pos_ + 1, 0);
}

void InputLine::SelectAll(bool enable) {
  sel_start_ = 0;
  if (enable) {
    cur_pos_ = sel_end_ = static_cast<int>(data_.size());
  } else {
    sel_end_ = 0;
    cur_pos_ = std::min(cur_pos_, static_cast<int>(data_.size()));
  }
  first_pos_ = std::max(0, cur_pos_ - TextWidth() + 1);
  ScrollToCursor();
  DrawView();
}

int InputLine::PosOfMouse(const Event& event) const {
  Point mouse = MakeLocal(event.mouse.where);
  // Column 1 shows byte first_pos_; column 0 and anything left of it count as column 1.
  int p = std::max(mouse.x, 1) + first_pos_ - 1;
  return std::clamp(p, 0, static_cast<int>(data_.size()));
}

void InputLine::AdjustSelection(int anchor, int pos) {
  if (pos < anchor) {
    sel_start_ = pos;
    sel_end_ = anchor;
  } else {
    sel_start_ = anchor;
    sel_end_ = pos;
  }
}

// sel_start_ and sel_end_ are left as they were, so callers must reset them. InsertChar relies on
// this to keep the selection when the validator refuses a key.
void InputLine::DeleteSelection() {
  if (sel_start_ < sel_end_) {
    data_.erase(static_cast<std::size_t>(sel_start_),
                static_cast<std::size_t>(sel_end_ - sel_start_));
    cur_pos_ = sel_start_;
  }
}

// Judges an edit already made in data_; old_data and old_cur_pos are the state to return to. The
// validator works on a copy because it may change the text. Deletions pass no_auto_fill as true,
// so that a literal just deleted is not filled in again.
bool InputLine::CheckValid(bool no_auto_fill, const std::string& old_data, int old_cur_pos) {
  if (validator_ == nullptr) return true;
  std::string edited = data_;
  if (!validator_->IsValidInput(edited, no_auto_fill)) {
    data_ = old_data;
    cur_pos_ = old_cur_pos;
    return false;
  }
  if (static_cast<int>(edited.size()) > max_length_) {
    edited.resize(static_cast<std::size_t>(max_length_));
  }
  // A validator that completed the text (filled in literals) moves the cursor past them.
  if (edited.size() > data_.size() && cur_pos_ == static_cast<int>(data_.size())) {
    cur_pos_ = static_cast<int>(edited.size());
  }
  data_ = std::move(edited);
  cur_pos_ = std::min(cur_pos_, static_cast<int>(data_.size()));
  return true;
}

void InputLine::InsertChar(std::uint8_t ch) {
  std::string old_data = data_;
  int old_cur_pos = cur_pos_;
  DeleteSelection();
  // kSfCursorIns is the block cursor of overwriting; insertion is the normal state.
  const bool overwrite = GetState(kSfCursorIns) && cur_pos_ < static_cast<int>(data_.size());
  if (overwrite) {
    data_[static_cast<std::size_t>(cur_pos_)] = static_cast<char>(ch);
  } else if (static_cast<int>(data_.size()) < max_length_) {
    data_.insert(data_.begin() + cur_pos_, static_cast<char>(ch));
  } else {
    data_ = old_data;  // full: the key is refused, the selection stays
    cur_pos_ = old_cur_pos;
    return;
  }
  ++cur_pos_;
  if (CheckValid(false, old_data, old_cur_pos)) sel_start_ = sel_end_ = 0;
}

void InputLine::HandleEvent(Event& event) {
  View::HandleEvent(event);
  // Tested after View::HandleEvent, which may have selected the line in response to this same
  // click.
  if (!GetState(kSfSelected)) return;
  if (event.what == kEvMouseDown) {
    if (event.mouse.double_click) {
      SelectAll(true);
      ClearEvent(event);
      return;
    }
    int anchor = PosOfMouse(event);
    cur_pos_ = anchor;
    sel_start_ = sel_end_ = anchor;
    DrawView();
    Event e = event;
    // kEvMouseAuto repeats while the button is held, so scrolling goes on when the mouse rests
    // beyond an edge.
    while (MouseEvent(e, kEvMouseMove | kEvMouseAuto)) {
      Point mouse = MakeLocal(e.mouse.where);
      // Dragging past an edge scrolls the text.
      if (mouse.x <= 0 && CanScroll(-1)) {
        --first_pos_;
      } else if (mouse.x >= size().x - 1 && CanScroll(1)) {
        ++first_pos_;
      }
      cur_pos_ = PosOfMouse(e);
      AdjustSelection(anchor, cur_pos_);
      DrawView();
    }
    ClearEvent(event);
    return;
  }
  if (event.what != kEvKeyDown) return;

  const KeyCode key = event.key_down.key_code;
  const bool extend = ShiftHeld(event);
  // The fixed end of a selection is the one away from the cursor. With 2 to 6 selected and the
  // cursor at 2, the anchor is 6, so Shift+Right leaves 3 to 6.
  const int anchor = (sel_start_ == sel_end_)   ? cur_pos_
                     : (cur_pos_ == sel_start_) ? sel_end_
                                                : sel_start_;
  const int n = static_cast<int>(data_.size());
  auto move_to = [&](int pos) {
    cur_pos_ = std::clamp(pos, 0, n);
    if (extend) {
      AdjustSelection(anchor, cur_pos_);
    } else {
      sel_start_ = sel_end_ = 0;
    }
  };
  switch (key) {
    case kKeyLeft:
      move_to(cur_pos_ - 1);
      break;
    case kKeyRight:
      move_to(cur_pos_ + 1);
      break;
    case kKeyHome:
      move_to(0);
      break;
    case kKeyEnd:
      move_to(n);
      break;
    case kKeyBack: {
      std::string old_data = data_;
      int old_cur_pos = cur_pos_;
      if (sel_start_ < sel_end_) {
        DeleteSelection();
      } else if (cur_pos_ > 0) {
        data_.erase(static_cast<std::size_t>(--cur_pos_), 1);
      }
      sel_start_ = sel_end_ = 0;
      CheckValid(true, old_data, old_cur_pos);
      break;
    }
    case kKeyDel: {
      std::string old_data = data_;
      int old_cur_pos = cur_pos_;
      if (sel_start_ < sel_end_) {
        DeleteSelection();
      } else if (cur_pos_ < n) {
        data_.erase(static_cast<std::size_t>(cur_pos_), 1);
      }
      sel_start_ = sel_end_ = 0;
      CheckValid(true, old_data, old_cur_pos);
      break;
    }
    case kKeyIns:
      SetState(kSfCursorIns, !GetState(kSfCursorIns));
      break;
    case kKeyCtrlY:
      data_.clear();
      cur_pos_ = sel_start_ = sel_end_ = 0;
      break;
    default: {
      // The return below skips ClearEvent, so control characters such as Tab and Alt combinations
      // stay available to other views. Bytes from 0x80 up pass, which lets Cyrillic be typed.
      std::uint8_t ch = event.key_down.CharCode();
      if (ch < ' ' || (event.key_down.shift_state & kAlt) != 0) return;  // not ours
      InsertChar(ch);
      break;
    }
  }
  // Handled keys end here, including a character that InsertChar refused, so a refused key is
  // consumed too.
  ScrollToCursor();
  DrawView();
  ClearEvent(event);
}

void InputLine::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  // Taking the focus selects the whole text, so typing replaces it; losing it deselects.
  if ((mask & kSfSelected) != 0 || ((mask & kSfActive) != 0 && GetState(kSfSelected))) {
    SelectAll(enable);
  } else if ((mask & kSfFocused) != 0) {
    DrawView();
  }
}

bool InputLine::Valid(std::uint16_t command) {
  if (validator_ == nullptr) return true;
  // kCmValid asks about the state of the validator itself, not about the text. kCmCancel passes so
  // that a dialog can be left with unfinished text, and any other command tests the text.
  if (command == kCmValid) return validator_->state() == Validator::State::kOk;
  if (command == kCmCancel) return true;
  if (validator_->Valid(data_)) return true;
  Select();
  SelectAll(true);
  MessageBox(validator_->ErrorText(), kMfError | kMfOKButton);
  return false;
}

Palette InputLine::GetPalette() const { return kInputLinePalette; }

std::size_t InputLine::DataSize() const {
  if (validator_ != nullptr && (validator_->options() & kVoTransfer) != 0) {
    std::string text = data_;
    // A result of 0 means the validator has no transfer of its own. The plain layout then applies,
    // a length byte and max_length_ bytes, so 11 for a maximum of 10.
    std::size_t size = validator_->Transfer(text, {}, TransferMode::kDataSize);
    if (size != 0) return size;
  }
  return static_cast<std::size_t>(max_length_) + 1;
}

void InputLine::GetData(std::span<std::uint8_t> record) const {
  if (validator_ != nullptr && (validator_->options() & kVoTransfer) != 0) {
    std::string text = data_;
    if (validator_->Transfer(text, record, TransferMode::kGetData) != 0) return;
  }
  std::size_t size = std::min(record.size(), DataSize());
  if (size == 0) return;
  // Clearing first leaves no old bytes after the text: "abc" with max_length_ 5 gives 3, a, b, c,
  // 0, 0.
  std::fill(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size), 0);
  std::size_t n = std::min(data_.size(), size - 1);
  record[0] = static_cast<std::uint8_t>(n);
  std::copy_n(data_.begin(), n, record.begin() + 1);
}

void InputLine::SetData(std::span<const std::uint8_t> record) {
  if (validator_ != nullptr && (validator_->options() & kVoTransfer) != 0) {
    std::string text = data_;  // a record too short to transfer leaves the text as it is
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    if (validator_->Transfer(text, copy, TransferMode::kSetData) != 0) {
      SetText(text);
      return;
    }
  }
  if (record.empty()) return;
  // A length byte larger than the record is cut to what is there: 200 in an 11-byte record gives
  // 10.
  std::size_t n = std::min<std::size_t>(record[0], record.size() - 1);
  SetText(std::string(record.begin() + 1, record.begin() + 1 + static_cast<std::ptrdiff_t>(n)));
}

void InputLine::Store(streams::Stream& stream) const {
  View::Store(stream);
  // LoadInputLineFields reads these fields in the same order and width, so a change here must be
  // made there as well.
  stream.WriteI16(static_cast<std::int16_t>(max_length_));
  stream.WriteI16(static_cast<std::int16_t>(cur_pos_));
  stream.WriteI16(static_cast<std::int16_t>(first_pos_));
  stream.WriteI16(static_cast<std::int16_t>(sel_start_));
  stream.WriteI16(static_cast<std::int16_t>(sel_end_));
  stream.WritePString(data_);
  if ((options() & kOfVersion20) != 0) stream.WriteObject(validator_.get());
}

void InputLine::LoadInputLineFields(streams::Stream& stream) {
  // Comes first because options() decides below whether a validator follows in the stream.
  LoadViewFields(stream);
  max_length_ = std::clamp<int>(stream.ReadI16(), 0, kMaxStoredLength);
  int cur_pos = stream.ReadI16();
  int first_pos = stream.ReadI16();
  int sel_start = stream.ReadI16();
  int sel_end = stream.ReadI16();
  std::string data = stream.ReadPString();
  // max_length_ must be set by now, since SetFields cuts the text to it.
  SetFields(cur_pos, first_pos, sel_start, sel_end, std::move(data));
  if ((options() & kOfVersion20) != 0) validator_ = stream.ReadObjectAs<Validator>();
}

std::unique_ptr<InputLine> InputLine::Load(streams::Stream& stream) {
  auto line = std::make_unique<InputLine>(Rect(), 0);
  line->LoadInputLineFields(stream);
  return line;
}

}  // namespace ui
