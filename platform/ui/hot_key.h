// Hot keys of titles: the character between the first pair of "~" marks of a button, label,
// cluster item, menu item or status line item, and how a key press selects it.
//
// A key selects a hot key with Alt held (Alt+letter in either keyboard layout: the letter's key
// is what counts), or, where plain letters are allowed (dialogs in the post-process phase, open
// menus), as the letter itself in either case, or the letter of the other layout on the same
// key, so "~O~k" answers to "o", "O" and the Cyrillic "щ" on that key.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/event.h"

namespace ui {

// The upper case of a code page 866 letter (Latin and Cyrillic); other bytes as they are.
std::uint8_t UpperCp866(std::uint8_t c);

// The upper-cased hot key character of a title, 0 when it has none.
std::uint8_t HotKeyOf(std::string_view title);

// How a key press selects a hot key: not at all, only as the other layout's letter on the same
// key, or as the letter itself (Alt with the letter's key counts as that too).
enum class HotKeyMatch : std::uint8_t { kNone, kOtherLayout, kExact };

// How the key press selects the hot key `hot` (upper case, 0: never). With plain_letters, the
// key without Alt counts too. Where several titles answer to one key, one that matches exactly
// goes before one that matches only through the other layout.
HotKeyMatch MatchHotKey(const KeyDownEvent& key, std::uint8_t hot, bool plain_letters);

// Whether the key press selects the hot key at all.
inline bool KeyMatchesHotKey(const KeyDownEvent& key, std::uint8_t hot, bool plain_letters) {
  return MatchHotKey(key, hot, plain_letters) != HotKeyMatch::kNone;
}

}  // namespace ui
