// The classic 16-bit key codes: scan code * 256 + character. Stored menus and status lines hold
// these numbers, so they are data, not just names. A printable key carries its character in the
// low byte and the scan code of its key in the high byte; KeyChar() and KeyScan() split them.
//
// A Cyrillic letter carries the scan code of the Latin key in the same place on the Russian
// layout (й is on Q: 0x10A9), so code that looks only at scan codes treats both alike.
#pragma once

#include <cstdint>

namespace ui {

using KeyCode = std::uint16_t;

// Zero means the key has no character, as for kKeyF1 (0x3B00). A nonzero result need not be
// printable: kKeyEsc gives 0x1B and kKeyBack gives 8.
constexpr std::uint8_t KeyChar(KeyCode code) { return static_cast<std::uint8_t>(code & 0xFF); }
// The code is unsigned and 16 bits wide, so the shift leaves just the high byte: kKeyGrayMinus
// (0x4A2D) gives 0x4A.
constexpr std::uint8_t KeyScan(KeyCode code) { return static_cast<std::uint8_t>(code >> 8); }
// The inverse of KeyScan and KeyChar. The scan code is promoted to int before the shift, so its
// bits are not lost: 0x1E and 0x01 give 0x1E00 | 0x01 = 0x1E01, which is kKeyCtrlA.
constexpr KeyCode MakeKey(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<KeyCode>(scan << 8 | ch);
}

// Both bytes are zero, a value no key below uses.
inline constexpr KeyCode kKeyNone = 0x0000;

// Editing and movement.
inline constexpr KeyCode kKeyEsc = 0x011B;
inline constexpr KeyCode kKeyAltSpace = 0x0200;
// With Ctrl or Shift, Ins and Del have scan codes 4 to 7, not the 0x52 and 0x53 of kKeyIns and
// kKeyDel. Comparing KeyScan() alone therefore does not recognise the same key under another
// modifier.
inline constexpr KeyCode kKeyCtrlIns = 0x0400;
inline constexpr KeyCode kKeyShiftIns = 0x0500;
inline constexpr KeyCode kKeyCtrlDel = 0x0600;
inline constexpr KeyCode kKeyShiftDel = 0x0700;
// The Backspace codes share scan code 0x0E and differ in the character: 8 plain, 0x7F with Ctrl, 0
// with Alt. Code that tells them apart must compare the whole number.
inline constexpr KeyCode kKeyBack = 0x0E08;
inline constexpr KeyCode kKeyCtrlBack = 0x0E7F;
inline constexpr KeyCode kKeyAltBack = 0x0E00;
// Tab and Shift+Tab share a scan code, and only Tab has a character. Ctrl+Tab and Alt+Tab have
// scan codes of their own.
inline constexpr KeyCode kKeyTab = 0x0F09;
inline constexpr KeyCode kKeyShiftTab = 0x0F00;
inline constexpr KeyCode kKeyCtrlTab = 0x9400;
inline constexpr KeyCode kKeyAltTab = 0xA500;
// Here the modifier shows in the low byte alone: carriage return plain, line feed with Ctrl,
// nothing with Alt.
inline constexpr KeyCode kKeyEnter = 0x1C0D;
inline constexpr KeyCode kKeyCtrlEnter = 0x1C0A;
inline constexpr KeyCode kKeyAltEnter = 0x1C00;
// The movement keys, Ins and Del have a zero low byte, so KeyChar() cannot tell them apart and a
// test for typed text passes them by.
inline constexpr KeyCode kKeyHome = 0x4700;
inline constexpr KeyCode kKeyUp = 0x4800;
inline constexpr KeyCode kKeyPgUp = 0x4900;
// The gray keys do carry a character ('-' here, '+' and '*' below), so they count as typed text
// unless the full code is checked first.
inline constexpr KeyCode kKeyGrayMinus = 0x4A2D;
inline constexpr KeyCode kKeyLeft = 0x4B00;
inline constexpr KeyCode kKeyRight = 0x4D00;
inline constexpr KeyCode kKeyGrayPlus = 0x4E2B;
inline constexpr KeyCode kKeyEnd = 0x4F00;
inline constexpr KeyCode kKeyDown = 0x5000;
inline constexpr KeyCode kKeyPgDn = 0x5100;
inline constexpr KeyCode kKeyIns = 0x5200;
inline constexpr KeyCode kKeyDel = 0x5300;
inline constexpr KeyCode kKeyGrayStar = 0x372A;
inline constexpr KeyCode kKeyCtrlPrtSc = 0x7200;
// Ctrl gives the movement keys new scan codes with no fixed offset: Left goes from 0x4B to 0x73
// (+0x28), Right from 0x4D to 0x74 (+0x27). They have to be listed, not computed.
inline constexpr KeyCode kKeyCtrlLeft = 0x7300;
inline constexpr KeyCode kKeyCtrlRight = 0x7400;
inline constexpr KeyCode kKeyCtrlEnd = 0x7500;
inline constexpr KeyCode kKeyCtrlPgDn = 0x7600;
inline constexpr KeyCode kKeyCtrlHome = 0x7700;
inline constexpr KeyCode kKeyCtrlPgUp = 0x8400;
inline constexpr KeyCode kKeyCtrlUp = 0x8D00;
inline constexpr KeyCode kKeyCtrlDown = 0x9100;
// Alt adds 0x50 to the plain scan code throughout this group: Home 0x47 becomes 0x97, Del 0x53
// becomes 0xA3.
inline constexpr KeyCode kKeyAltHome = 0x9700;
inline constexpr KeyCode kKeyAltUp = 0x9800;
inline constexpr KeyCode kKeyAltPgUp = 0x9900;
inline constexpr KeyCode kKeyAltLeft = 0x9B00;
inline constexpr KeyCode kKeyAltRight = 0x9D00;
inline constexpr KeyCode kKeyAltEnd = 0x9F00;
inline constexpr KeyCode kKeyAltDown = 0xA000;
inline constexpr KeyCode kKeyAltPgDn = 0xA100;
inline constexpr KeyCode kKeyAltIns = 0xA200;
inline constexpr KeyCode kKeyAltDel = 0xA300;

// Function keys.
inline constexpr KeyCode kKeyF1 = 0x3B00;
// F1 to F10 run without a gap, so Fn has scan code 0x3A + n: F10 is 0x3A + 10 = 0x44.
inline constexpr KeyCode kKeyF2 = 0x3C00;
inline constexpr KeyCode kKeyF3 = 0x3D00;
inline constexpr KeyCode kKeyF4 = 0x3E00;
inline constexpr KeyCode kKeyF5 = 0x3F00;
inline constexpr KeyCode kKeyF6 = 0x4000;
inline constexpr KeyCode kKeyF7 = 0x4100;
inline constexpr KeyCode kKeyF8 = 0x4200;
inline constexpr KeyCode kKeyF9 = 0x4300;
inline constexpr KeyCode kKeyF10 = 0x4400;
// F11 and F12 do not continue the run above. Their codes fill 0x85 to 0x8C in pairs: plain, Shift,
// Ctrl, Alt. A range check from kKeyF1 to kKeyF12 would therefore take in many other keys, such as
// kKeyHome.
inline constexpr KeyCode kKeyF11 = 0x8500;
inline constexpr KeyCode kKeyF12 = 0x8600;
// The modified F1 to F10 follow in blocks of ten scan codes: Shift from 0x54, Ctrl from 0x5E, Alt
// from 0x68. Shift+F3 is thus 0x54 + 2 = 0x56.
inline constexpr KeyCode kKeyShiftF1 = 0x5400;
inline constexpr KeyCode kKeyShiftF2 = 0x5500;
inline constexpr KeyCode kKeyShiftF3 = 0x5600;
inline constexpr KeyCode kKeyShiftF4 = 0x5700;
inline constexpr KeyCode kKeyShiftF5 = 0x5800;
inline constexpr KeyCode kKeyShiftF6 = 0x5900;
inline constexpr KeyCode kKeyShiftF7 = 0x5A00;
inline constexpr KeyCode kKeyShiftF8 = 0x5B00;
inline constexpr KeyCode kKeyShiftF9 = 0x5C00;
inline constexpr KeyCode kKeyShiftF10 = 0x5D00;
inline constexpr KeyCode kKeyShiftF11 = 0x8700;
inline constexpr KeyCode kKeyShiftF12 = 0x8800;
inline constexpr KeyCode kKeyCtrlF1 = 0x5E00;
inline constexpr KeyCode kKeyCtrlF2 = 0x5F00;
inline constexpr KeyCode kKeyCtrlF3 = 0x6000;
inline constexpr KeyCode kKeyCtrlF4 = 0x6100;
inline constexpr KeyCode kKeyCtrlF5 = 0x6200;
inline constexpr KeyCode kKeyCtrlF6 = 0x6300;
inline constexpr KeyCode kKeyCtrlF7 = 0x6400;
inline constexpr KeyCode kKeyCtrlF8 = 0x6500;
inline constexpr KeyCode kKeyCtrlF9 = 0x6600;
inline constexpr KeyCode kKeyCtrlF10 = 0x6700;
inline constexpr KeyCode kKeyCtrlF11 = 0x8900;
inline constexpr KeyCode kKeyCtrlF12 = 0x8A00;
inline constexpr KeyCode kKeyAltF1 = 0x6800;
inline constexpr KeyCode kKeyAltF2 = 0x6900;
inline constexpr KeyCode kKeyAltF3 = 0x6A00;
inline constexpr KeyCode kKeyAltF4 = 0x6B00;
inline constexpr KeyCode kKeyAltF5 = 0x6C00;
inline constexpr KeyCode kKeyAltF6 = 0x6D00;
inline constexpr KeyCode kKeyAltF7 = 0x6E00;
inline constexpr KeyCode kKeyAltF8 = 0x6F00;
inline constexpr KeyCode kKeyAltF9 = 0x7000;
inline constexpr KeyCode kKeyAltF10 = 0x7100;
inline constexpr KeyCode kKeyAltF11 = 0x8B00;
inline constexpr KeyCode kKeyAltF12 = 0x8C00;

// Ctrl+letter: the control character with the letter key's scan code.
inline constexpr KeyCode kKeyCtrlA = 0x1E01;
// The low byte is the letter's place in the alphabet (B is 2, Z is 26), while the high byte
// follows the keyboard rows: Q to P 0x10 to 0x19, A to L 0x1E to 0x26, Z to M 0x2C to 0x32.
inline constexpr KeyCode kKeyCtrlB = 0x3002;
inline constexpr KeyCode kKeyCtrlC = 0x2E03;
inline constexpr KeyCode kKeyCtrlD = 0x2004;
inline constexpr KeyCode kKeyCtrlE = 0x1205;
inline constexpr KeyCode kKeyCtrlF = 0x2106;
inline constexpr KeyCode kKeyCtrlG = 0x2207;
inline constexpr KeyCode kKeyCtrlH = 0x2308;
inline constexpr KeyCode kKeyCtrlI = 0x1709;
inline constexpr KeyCode kKeyCtrlJ = 0x240A;
inline constexpr KeyCode kKeyCtrlK = 0x250B;
inline constexpr KeyCode kKeyCtrlL = 0x260C;
inline constexpr KeyCode kKeyCtrlM = 0x320D;
inline constexpr KeyCode kKeyCtrlN = 0x310E;
inline constexpr KeyCode kKeyCtrlO = 0x180F;
inline constexpr KeyCode kKeyCtrlP = 0x1910;
inline constexpr KeyCode kKeyCtrlQ = 0x1011;
inline constexpr KeyCode kKeyCtrlR = 0x1312;
inline constexpr KeyCode kKeyCtrlS = 0x1F13;
inline constexpr KeyCode kKeyCtrlT = 0x1414;
inline constexpr KeyCode kKeyCtrlU = 0x1615;
inline constexpr KeyCode kKeyCtrlV = 0x2F16;
inline constexpr KeyCode kKeyCtrlW = 0x1117;
inline constexpr KeyCode kKeyCtrlX = 0x2D18;
inline constexpr KeyCode kKeyCtrlY = 0x1519;
inline constexpr KeyCode kKeyCtrlZ = 0x2C1A;

// Alt+letter and Alt+digit: the key's scan code and no character.
inline constexpr KeyCode kKeyAltA = 0x1E00;
// Each equals the Ctrl+letter code with the low byte cleared: Ctrl+B 0x3002 becomes 0x3000.
inline constexpr KeyCode kKeyAltB = 0x3000;
inline constexpr KeyCode kKeyAltC = 0x2E00;
inline constexpr KeyCode kKeyAltD = 0x2000;
inline constexpr KeyCode kKeyAltE = 0x1200;
inline constexpr KeyCode kKeyAltF = 0x2100;
inline constexpr KeyCode kKeyAltG = 0x2200;
inline constexpr KeyCode kKeyAltH = 0x2300;
inline constexpr KeyCode kKeyAltI = 0x1700;
inline constexpr KeyCode kKeyAltJ = 0x2400;
inline constexpr KeyCode kKeyAltK = 0x2500;
inline constexpr KeyCode kKeyAltL = 0x2600;
inline constexpr KeyCode kKeyAltM = 0x3200;
inline constexpr KeyCode kKeyAltN = 0x3100;
inline constexpr KeyCode kKeyAltO = 0x1800;
inline constexpr KeyCode kKeyAltP = 0x1900;
inline constexpr KeyCode kKeyAltQ = 0x1000;
inline constexpr KeyCode kKeyAltR = 0x1300;
inline constexpr KeyCode kKeyAltS = 0x1F00;
inline constexpr KeyCode kKeyAltT = 0x1400;
inline constexpr KeyCode kKeyAltU = 0x1600;
inline constexpr KeyCode kKeyAltV = 0x2F00;
inline constexpr KeyCode kKeyAltW = 0x1100;
inline constexpr KeyCode kKeyAltX = 0x2D00;
inline constexpr KeyCode kKeyAltY = 0x1500;
inline constexpr KeyCode kKeyAltZ = 0x2C00;
// Digits 1 to 9 have scan code 0x77 + digit, so Alt+5 is 0x7C.
inline constexpr KeyCode kKeyAlt1 = 0x7800;
inline constexpr KeyCode kKeyAlt2 = 0x7900;
inline constexpr KeyCode kKeyAlt3 = 0x7A00;
inline constexpr KeyCode kKeyAlt4 = 0x7B00;
inline constexpr KeyCode kKeyAlt5 = 0x7C00;
inline constexpr KeyCode kKeyAlt6 = 0x7D00;
inline constexpr KeyCode kKeyAlt7 = 0x7E00;
inline constexpr KeyCode kKeyAlt8 = 0x7F00;
inline constexpr KeyCode kKeyAlt9 = 0x8000;
// Zero comes after 9, as on the keyboard, so the digit formula does not fit it: 0x81, not 0x77.
// Minus and equal continue the row.
inline constexpr KeyCode kKeyAlt0 = 0x8100;
inline constexpr KeyCode kKeyAltMinus = 0x8200;
inline constexpr KeyCode kKeyAltEqual = 0x8300;

}  // namespace ui
