#include "platform/ui/screen/input_parser.h"

#include <algorithm>
#include <array>

#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/key_map.h"

namespace ui {
namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this without its final byte is noise, not a key.
constexpr std::size_t kMaxSequence = 64;
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Modifiers as xterm encodes them: parameter value - 1.
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;
constexpr int kModMeta = 8;

std::uint8_t ShiftStateOf(int mods) {
  std::uint8_t state = 0;
  if (mods & kModShift) state |= kShiftLeft;
  if (mods & (kModAlt | kModMeta)) state |= kAlt;
  if (mods & kModCtrl) state |= kCtrl;
  return state;
}

// A key that has classic codes of its own with Shift, Ctrl and Alt held; kKeyNone where the
// plain code is used with the shift state telling the modifier.
struct SpecialKey {
  KeyCode plain, shift, ctrl, alt;
};

constexpr SpecialKey kUp{kKeyUp, kKeyNone, kKeyCtrlUp, kKeyAltUp};
constexpr SpecialKey kDown{kKeyDown, kKeyNone, kKeyCtrlDown, kKeyAltDown};
constexpr SpecialKey kRight{kKeyRight, kKeyNone, kKeyCtrlRight, kKeyAltRight};
constexpr SpecialKey kLeft{kKeyLeft, kKeyNone, kKeyCtrlLeft, kKeyAltLeft};
constexpr SpecialKey kHome{kKeyHome, kKeyNone, kKeyCtrlHome, kKeyAltHome};
constexpr SpecialKey kEnd{kKeyEnd, kKeyNone, kKeyCtrlEnd, kKeyAltEnd};
constexpr SpecialKey kPgUp{kKeyPgUp, kKeyNone, kKeyCtrlPgUp, kKeyAltPgUp};
constexpr SpecialKey kPgDn{kKeyPgDn, kKeyNone, kKeyCtrlPgDn, kKeyAltPgDn};
constexpr SpecialKey kIns{kKeyIns, kKeyShiftIns, kKeyCtrlIns, kKeyAltIns};
constexpr SpecialKey kDel{kKeyDel, kKeyShiftDel, kKeyCtrlDel, kKeyAltDel};
constexpr SpecialKey kFunction[12] = {
    {kKeyF1, kKeyShiftF1, kKeyCtrlF1, kKeyAltF1},
    {kKeyF2, kKeyShiftF2, kKeyCtrlF2, kKeyAltF2},
    {kKeyF3, kKeyShiftF3, kKeyCtrlF3, kKeyAltF3},
    {kKeyF4, kKeyShiftF4, kKeyCtrlF4, kKeyAltF4},
    {kKeyF5, kKeyShiftF5, kKeyCtrlF5, kKeyAltF5},
    {kKeyF6, kKeyShiftF6, kKeyCtrlF6, kKeyAltF6},
    {kKeyF7, kKeyShiftF7, kKeyCtrlF7, kKeyAltF7},
    {kKeyF8, kKeyShiftF8, kKeyCtrlF8, kKeyAltF8},
    {kKeyF9, kKeyShiftF9, kKeyCtrlF9, kKeyAltF9},
    {kKeyF10, kKeyShiftF10, kKeyCtrlF10, kKeyAltF10},
    {kKeyF11, kKeyShiftF11, kKeyCtrlF11, kKeyAltF11},
    {kKeyF12, kKeyShiftF12, kKeyCtrlF12, kKeyAltF12},
};

void EmitKey(KeyCode code, std::uint8_t shift_state, std::vector<InputEvent>* out) {
  InputEvent event;
  event.kind = InputEvent::Kind::kKey;
  event.key_code = code;
  event.shift_state = shift_state;
  out->push_back(event);
}

void EmitSpecial(const SpecialKey& key, int mods, std::vector<InputEvent>* out) {
  KeyCode code = key.plain;
  if ((mods & (kModAlt | kModMeta)) && key.alt != kKeyNone) {
    code = key.alt;
  } else if ((mods & kModCtrl) && key.ctrl != kKeyNone) {
    code = key.ctrl;
  } else if ((mods & kModShift) && key.shift != kKeyNone) {
    code = key.shift;
  }
  EmitKey(code, ShiftStateOf(mods), out);
}

// The keys that both the CSI and the SS3 form name by a final letter: arrows, Home, End and
// F1-F4. Returns false for any other letter.
bool EmitLetterKey(char final_byte, int mods, std::vector<InputEvent>* out) {
  const SpecialKey* key = nullptr;
  switch (final_byte) {
    case 'A':
      key = &kUp;
      break;
    case 'B':
      key = &kDown;
      break;
    case 'C':
      key = &kRight;
      break;
    case 'D':
      key = &kLeft;
      break;
    case 'H':
      key = &kHome;
      break;
    case 'F':
      key = &kEnd;
      break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      key = &kFunction[final_byte - 'P'];
      break;
    default:
      return false;
  }
  EmitSpecial(*key, mods, out);
  return true;
}

// rxvt's lower-case arrows: a b c d for up, down, right, left, with a modifier implied.
bool EmitRxvtArrow(char final_byte, int mods, std::vector<InputEvent>* out) {
  if (final_byte < 'a' || final_byte > 'd') return false;
  static constexpr const SpecialKey* kArrows[4] = {&kUp, &kDown, &kRight, &kLeft};
  EmitSpecial(*kArrows[final_byte - 'a'], mods, out);
  return true;
}

// The key of a control byte: Ctrl+letter with the letter key's scan code.
KeyCode ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x08:
    case 0x7F:
      return kKeyBack;
    case 0x09:
      return kKeyTab;
    case 0x0A:
      return kKeyCtrlEnter;
    case 0x0D:
      return kKeyEnter;
    case 0x1C:
      return MakeKey(ScanOfChar('\\'), byte);
    case 0x1D:
      return MakeKey(ScanOfChar(']'), byte);
    case 0x1E:
      return MakeKey(ScanOfChar('6'), byte);
    case 0x1F:
      return MakeKey(ScanOfChar('-'), byte);
    default:
      if (byte >= 0x01 && byte <= 0x1A) {
        return MakeKey(ScanOfChar(static_cast<std::uint8_t>('a' + byte - 1)), byte);
      }
      return kKeyNone;  // NUL and ESC have no key of their own here
  }
}

// Emits the key of Unicode character c typed with the modifiers mods. Characters that code page
// 866 lacks, and glyphs that stand for control bytes, type nothing.
void EmitCharacter(char32_t c, int mods, std::vector<InputEvent>* out) {
  const bool alt = mods & (kModAlt | kModMeta);
  const bool ctrl = mods & kModCtrl;
  if (c < 0x20 || c == 0x7F) {
    const auto byte = static_cast<std::uint8_t>(c);
    KeyCode code = ControlKey(byte);
    if (alt) {
      if (code == kKeyBack) code = kKeyAltBack;
      if (code == kKeyEnter) code = kKeyAltEnter;
      if (code == kKeyTab) code = kKeyAltTab;
    } else if (ctrl) {
      if (code == kKeyBack) code = kKeyCtrlBack;
      if (code == kKeyEnter) code = kKeyCtrlEnter;
      if (code == kKeyTab) code = kKeyCtrlTab;
    }
    if (code == kKeyTab && (mods & kModShift)) code = kKeyShiftTab;
    // A control byte other than the editing keys is itself a Ctrl combination.
    const std::uint8_t ctrl_flag =
        (byte == 0x08 || byte == 0x09 || byte == 0x0D || byte == 0x7F) ? 0 : kCtrl;
    if (code != kKeyNone) EmitKey(code, ShiftStateOf(mods) | ctrl_flag, out);
    return;
  }
  const int byte = streams::UnicodeToCp866(c);
  if (byte < 0x20 || byte == 0x7F) return;
  const auto ch = static_cast<std::uint8_t>(byte);
  if (ctrl && !alt) {
    // Ctrl with a letter reported as the letter itself (modifyOtherKeys, CSI u).
    const std::uint8_t scan = ScanOfChar(ch);
    if ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') {
      EmitKey(MakeKey(scan, static_cast<std::uint8_t>((ch | 0x20) - 'a' + 1)), ShiftStateOf(mods),
              out);
      return;
    }
  }
  if (alt) {
    if (ch == ' ') return EmitKey(kKeyAltSpace, ShiftStateOf(mods), out);
    const KeyCode code = AltKeyOfChar(ch);
    if (code != kKeyNone) return EmitKey(code, ShiftStateOf(mods), out);
  }
  EmitKey(KeyOfChar(ch), ShiftStateOf(mods), out);
}

// The length of the UTF-8 character at the front of in: its byte count, 0 when in ends inside
// it, or -1 when the front byte cannot start a character.
int Utf8Length(std::string_view in) {
  const auto lead = static_cast<unsigned char>(in[0]);
  int length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return -1;
  }
  const std::size_t have = std::min(in.size(), static_cast<std::size_t>(length));
  for (std::size_t i = 1; i < have; ++i) {
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return -1;
  }
  return have < static_cast<std::size_t>(length) ? 0 : length;
}

// Decodes the character at the front of in. Returns the bytes used (0: incomplete); *c is
// U+FFFD for bytes that are not UTF-8.
std::size_t DecodeCharacter(std::string_view in, char32_t* c) {
  const int length = Utf8Length(in);
  if (length == 0) return 0;
  if (length < 0) {
    *c = 0xFFFD;
    return 1;
  }
  return streams::DecodeUtf8(in.substr(0, static_cast<std::size_t>(length)), c);
}

// The parameters of a CSI or SS3 sequence: numbers separated by ";", sub-parameters after ":"
// ignored, a missing number 0, values capped so that no digit string overflows.
struct Params {
  static constexpr int kMax = 8;
  std::array<int, kMax> value{};
  int count = 0;
  char marker = 0;  // a private marker before the numbers: '<', '=', '>' or '?'

  int Get(int i, int fallback) const { return i < count && value[i] > 0 ? value[i] : fallback; }
  // The modifiers of a key sequence, in its parameter `index`.
  int Mods(int index) const { return Get(index, 1) - 1; }
};

Params ParseParams(std::string_view text) {
  Params params;
  if (!text.empty() && (text[0] == '<' || text[0] == '=' || text[0] == '>' || text[0] == '?')) {
    params.marker = text[0];
    text.remove_prefix(1);
  }
  if (text.empty()) return params;
  params.count = 1;
  bool in_sub = false;
  for (char c : text) {
    if (c == ';') {
      if (params.count == Params::kMax) break;
      ++params.count;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      int& v = params.value[params.count - 1];
      v = std::min(v * 10 + (c - '0'), 99999);
    }
  }
  return params;
}

}  // namespace

void InputParser::Feed(std::string_view bytes, std::vector<InputEvent>* out) {
  pending_.append(bytes);
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(pos);
    const std::size_t used = in_paste_ ? ParsePaste(rest, out) : ParseOne(rest, out);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

void InputParser::Timeout(std::vector<InputEvent>* out) {
  if (in_paste_ || pending_.empty()) return;
  if (pending_.size() == 1 && pending_[0] == kEsc) {
    EmitKey(kKeyEsc, 0, out);
  } else if (pending_.size() == 2 && pending_[0] == kEsc &&
             (pending_[1] == '[' || pending_[1] == 'O')) {
    EmitCharacter(static_cast<char32_t>(pending_[1]), kModAlt, out);
  }
  pending_.clear();
}

std::size_t InputParser::ParseOne(std::string_view in, std::vector<InputEvent>* out) {
  if (in[0] == kEsc) return ParseEscape(in, out);
  char32_t c = 0;
  const std::size_t used = DecodeCharacter(in, &c);
  if (used > 0) EmitCharacter(c, 0, out);
  return used;
}

std::size_t InputParser::ParseEscape(std::string_view in, std::vector<InputEvent>* out) {
  if (in.size() < 2) return 0;
  switch (in[1]) {
    case '[':
      return ParseCsi(in, out);
    case 'O':
      return ParseSs3(in, out);
    case kEsc:
      // Esc pressed twice: the first is the key, the second starts afresh.
      EmitKey(kKeyEsc, 0, out);
      return 1;
    default: {
      char32_t c = 0;
      const std::size_t used = DecodeCharacter(in.substr(1), &c);
      if (used == 0) return 0;
      EmitCharacter(c, kModAlt, out);
      return 1 + used;
    }
  }
}

std::size_t InputParser::ParseCsi(std::string_view in, std::vector<InputEvent>* out) {
  // in starts with ESC [.
  if (in.size() < 3) return 0;
  if (in[2] == '[') {
    // The Linux console's F1-F5: ESC [ [ A .. E.
    if (in.size() < 4) return 0;
    if (in[3] >= 'A' && in[3] <= 'E') EmitSpecial(kFunction[in[3] - 'A'], 0, out);
    return 4;
  }
  if (in[2] == 'M') return ParseX10Mouse(in, out);
  std::size_t i = 2;
  while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x30 &&
         static_cast<unsigned char>(in[i]) <= 0x3F) {
    ++i;
  }
  const std::size_t params_end = i;
  while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 &&
         static_cast<unsigned char>(in[i]) <= 0x2F) {
    ++i;
  }
  if (i >= in.size()) return in.size() > kMaxSequence ? in.size() : 0;
  const auto final_byte = static_cast<unsigned char>(in[i]);
  // A byte that cannot end the sequence ends it as garbage; it is parsed again on its own.
  if (final_byte < 0x40 || final_byte > 0x7E) return i;
  const std::size_t used = i + 1;
  if (params_end != i) return used;  // intermediate bytes: no key we know
  const Params p = ParseParams(in.substr(2, params_end - 2));
  if (p.marker == '<') {
    if (final_byte == 'M' || final_byte == 'm') {
      Mouse(p.Get(0, 0), p.Get(1, 1) - 1, p.Get(2, 1) - 1, final_byte == 'm', out);
    }
    return used;
  }
  if (p.marker != 0) return used;
  const int mods = p.Mods(1);
  if (EmitLetterKey(static_cast<char>(final_byte), mods, out)) return used;
  if (EmitRxvtArrow(static_cast<char>(final_byte), kModShift, out)) return used;
  switch (final_byte) {
    case 'Z':
      EmitKey(kKeyShiftTab, kShiftLeft, out);
      break;
    case 'M':
      // urxvt's mouse form: CSI b;x;y M with b offset by 32.
      if (p.count == 3) Mouse(p.Get(0, 32) - 32, p.Get(1, 1) - 1, p.Get(2, 1) - 1, false, out);
      break;
    case 'u':
      // CSI code;mods u: a key reported by its character.
      if (p.count >= 1 && p.value[0] > 0)
        EmitCharacter(static_cast<char32_t>(p.value[0]), mods, out);
      break;
    case '~': {
      const int number = p.Get(0, 0);
      static constexpr std::array<const SpecialKey*, 25> kTilde = {
          nullptr,       &kHome,        &kIns,         &kDel,          &kEnd,
          &kPgUp,        &kPgDn,        &kHome,        &kEnd,          nullptr,
          nullptr,       &kFunction[0], &kFunction[1], &kFunction[2],  &kFunction[3],
          &kFunction[4], nullptr,       &kFunction[5], &kFunction[6],  &kFunction[7],
          &kFunction[8], &kFunction[9], nullptr,       &kFunction[10], &kFunction[11],
      };
      if (number == 200) {
        in_paste_ = true;
        paste_after_cr_ = false;
      } else if (number == 27 && p.count >= 3) {
        // xterm's modifyOtherKeys: CSI 27;mods;code ~.
        if (p.value[2] > 0) EmitCharacter(static_cast<char32_t>(p.value[2]), mods, out);
      } else if (number < static_cast<int>(kTilde.size()) && kTilde[number] != nullptr) {
        EmitSpecial(*kTilde[number], mods, out);
      }
      break;
    }
    default:
      break;  // focus reports, cursor position reports and the like
  }
  return used;
}

std::size_t InputParser::ParseSs3(std::string_view in, std::vector<InputEvent>* out) {
  // in starts with ESC O; some terminals put a modifier number before the final letter.
  std::size_t i = 2;
  while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
  if (i >= in.size()) return in.size() > kMaxSequence ? in.size() : 0;
  const Params p = ParseParams(in.substr(2, i - 2));
  const int mods = p.Mods(p.count > 0 ? p.count - 1 : 0);
  const char final_byte = in[i];
  const std::uint8_t shift_state = ShiftStateOf(mods);
  // Keypad digits in application mode, with the scan codes of the keypad keys.
  static constexpr std::uint8_t kKeypadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                   0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (EmitLetterKey(final_byte, mods, out)) return i + 1;
  if (EmitRxvtArrow(final_byte, kModCtrl, out)) return i + 1;
  switch (final_byte) {
    case 'k':
      EmitKey(kKeyGrayPlus, shift_state, out);
      break;
    case 'm':
      EmitKey(kKeyGrayMinus, shift_state, out);
      break;
    case 'j':
      EmitKey(kKeyGrayStar, shift_state, out);
      break;
    case 'o':
      EmitKey(KeyOfChar('/'), shift_state, out);
      break;
    case 'M':
      EmitKey(kKeyEnter, shift_state, out);
      break;
    case 'n':
      EmitKey(MakeKey(0x53, '.'), shift_state, out);
      break;
    case 'l':
      EmitKey(KeyOfChar(','), shift_state, out);
      break;
    case 'X':
      EmitKey(KeyOfChar('='), shift_state, out);
      break;
    default:
      if (final_byte >= 'p' && final_byte <= 'y') {
        const int digit = final_byte - 'p';
        EmitKey(MakeKey(kKeypadScan[digit], static_cast<std::uint8_t>('0' + digit)), shift_state,
                out);
      }
      break;
  }
  return i + 1;
}

std::size_t InputParser::ParseX10Mouse(std::string_view in, std::vector<InputEvent>* out) {
  // ESC [ M b x y, each byte offset by 32, positions 1-based.
  if (in.size() < 6) return 0;
  const int code = static_cast<unsigned char>(in[3]) - 32;
  const int x = static_cast<unsigned char>(in[4]) - 33;
  const int y = static_cast<unsigned char>(in[5]) - 33;
  Mouse(code, x, y, false, out);
  return 6;
}

void InputParser::Mouse(int code, int x, int y, bool release, std::vector<InputEvent>* out) {
  if (code < 0) return;
  InputEvent event;
  event.x = std::clamp(x, 0, 0xFFFF);
  event.y = std::clamp(y, 0, 0xFFFF);
  event.shift_state = ShiftStateOf(((code & 4) ? kModShift : 0) | ((code & 8) ? kModAlt : 0) |
                                   ((code & 16) ? kModCtrl : 0));
  const int button = code & 3;
  // The middle button has no place in the classic framework; button 3 is "none".
  const std::uint8_t bit = button == 0 ? kButtonLeft : button == 2 ? kButtonRight : 0;
  if (code & 64) {
    if (button > 1) return;  // sideways scrolling
    event.kind = InputEvent::Kind::kMouseWheel;
    event.wheel = static_cast<std::int8_t>(button == 0 ? -1 : 1);
  } else if (code & 32) {
    // A report of motion names the button held; trust it over what was seen before, so that a
    // release lost outside the window does not leave a button stuck.
    buttons_ = button == 3 ? 0 : static_cast<std::uint8_t>(buttons_ | bit);
    event.kind = InputEvent::Kind::kMouseMove;
  } else if (release || button == 3) {
    // The old forms report a release without saying which button.
    buttons_ = button == 3 ? 0 : static_cast<std::uint8_t>(buttons_ & ~bit);
    event.kind = InputEvent::Kind::kMouseUp;
  } else {
    if (bit == 0) return;
    buttons_ |= bit;
    event.kind = InputEvent::Kind::kMouseDown;
  }
  event.buttons = buttons_;
  out->push_back(event);
}

std::size_t InputParser::ParsePaste(std::string_view in, std::vector<InputEvent>* out) {
  if (in[0] == kEsc) {
    if (in.substr(0, kPasteEnd.size()) == kPasteEnd) {
      in_paste_ = false;
      return kPasteEnd.size();
    }
    if (kPasteEnd.substr(0, in.size()) == in) return 0;  // perhaps the end, cut short
    return 1;                                            // a stray ESC in pasted text is dropped
  }
  char32_t c = 0;
  const std::size_t used = DecodeCharacter(in, &c);
  if (used == 0) return 0;
  const bool after_cr = paste_after_cr_;
  paste_after_cr_ = c == '\r';
  if (c == '\r' || (c == '\n' && !after_cr)) {
    EmitKey(kKeyEnter, 0, out);
  } else if (c == '\t') {
    EmitKey(kKeyTab, 0, out);
  } else if (c >= 0x20 && c != 0x7F) {
    EmitCharacter(c, 0, out);
  }
  return used;
}

}  // namespace ui
