/*
 * Extracts the hot key from a title and decides how a key press matches it, comparing upper-case
 * code page 866 bytes.
 */
#include "platform/ui/hot_key.h"

#include "platform/ui/key_codes.h"
#include "platform/ui/screen/key_map.h"

namespace ui {

std::uint8_t UpperCp866(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  // Lower-case Cyrillic lies in two separate ranges: 0xA0 maps to 0x80 and 0xE0 to 0x90.
  if (c >= 0xA0 && c <= 0xAF) return static_cast<std::uint8_t>(c - 0xA0 + 0x80);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<std::uint8_t>(c - 0xE0 + 0x90);
  if (c == 0xF1) return 0xF0;
  return c;
}

std::uint8_t HotKeyOf(std::string_view title) {
  std::size_t p = title.find('~');
  if (p == std::string_view::npos || p + 1 >= title.size() || title[p + 1] == '~') return 0;
  return UpperCp866(static_cast<std::uint8_t>(title[p + 1]));
}

HotKeyMatch MatchHotKey(const KeyDownEvent& key, std::uint8_t hot, bool plain_letters) {
  if (hot == 0 || key.key_code == kKeyNone) return HotKeyMatch::kNone;
  KeyCode alt = AltKeyOfChar(hot);
  if (alt != kKeyNone && key.key_code == alt) return HotKeyMatch::kExact;
  if (!plain_letters) return HotKeyMatch::kNone;
  std::uint8_t ch = key.CharCode();
  if (ch == 0) return HotKeyMatch::kNone;  // Alt, function and movement keys carry no character
  if (UpperCp866(ch) == hot) return HotKeyMatch::kExact;
  std::uint8_t scan = ScanOfChar(hot);
  // Both the pressed key and the character it produced must belong to the hot key's own key, so an
  // unrelated character with the same scan code is refused.
  if (scan != 0 && key.ScanCode() == scan && ScanOfChar(ch) == scan) {
    return HotKeyMatch::kOtherLayout;
  }
  return HotKeyMatch::kNone;
}

}  // namespace ui
