// Which key of the classic keyboard produces a character: the bridge from typed text to the
// 16-bit key codes the framework works with. Russian letters map to the key in the same place on
// the ЙЦУКЕН layout, so "Alt+ч" is Alt+X whichever layout the user has switched on.
#pragma once

#include <cstdint>

#include "platform/ui/key_codes.h"

namespace ui {

// The scan code of the key that types the code page 866 character ch, or 0 when no key of the
// US or Russian layout types it (box drawing, accented letters, ...).
std::uint8_t ScanOfChar(std::uint8_t ch);

// The key code of typing ch: its scan code and the character itself.
inline KeyCode KeyOfChar(std::uint8_t ch) { return MakeKey(ScanOfChar(ch), ch); }

// The classic code of Alt with the key that types ch: Alt+letter, Alt+digit, Alt+minus,
// Alt+equal; kKeyNone for any other character.
KeyCode AltKeyOfChar(std::uint8_t ch);

}  // namespace ui
