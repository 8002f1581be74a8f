// Bytes from a terminal to input events: keys with their classic 16-bit codes, SGR mouse reports,
// bracketed paste. Pure: no I/O and no clock, so a table of byte strings tests it and a fuzzer
// drives it. The terminal back end feeds it what read() returns and calls Timeout() when the
// line has been silent for kEscTimeoutMs while Waiting() is true.
//
// What it understands:
//   - UTF-8 text, converted to code page 866 (a character code page 866 lacks is dropped), each
//     character with the scan code of its key (key_map.h);
//   - control bytes as Ctrl+letter, Backspace (0x7F and 0x08), Tab, Enter (CR; LF is Ctrl+Enter);
//   - ESC before a character as Alt (ESC x is Alt+X 0x2D00), a lone ESC as the Esc key once the
//     line is silent;
//   - xterm/VT sequences (CSI and SS3 forms, with modifiers) for arrows, Home, End, PgUp, PgDn,
//     Ins, Del, F1-F12, Shift+Tab, the Linux console's F1-F5, rxvt's shifted arrows,
//     modifyOtherKeys and CSI u forms;
//   - the application keypad (ESC O k, m, j, o, M, p-y), so gray plus and minus differ from the
//     main keyboard's + and -;
//   - mouse reports in the SGR form (CSI < b;x;y M/m) and the older X10 and urxvt forms: press,
//     release, drag, wheel, left and right buttons;
//   - bracketed paste (CSI 200~ ... CSI 201~) as plain typed text: inside it control bytes other
//     than CR, LF and Tab are dropped, so pasted text cannot fire commands.
// Unknown or malformed sequences are dropped whole; no input makes it read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/back_end.h"

namespace ui {

class InputParser {
 public:
  // How long the line must be silent before a lone ESC counts as the Esc key.
  static constexpr int kEscTimeoutMs = 50;

  // Parses bytes, appending complete events to *out. The bytes of an unfinished sequence are
  // kept for the next Feed (or Timeout).
  void Feed(std::string_view bytes, std::vector<InputEvent>* out);

  // True when kept bytes could still become a longer sequence; the caller then calls Timeout()
  // after kEscTimeoutMs without input.
  bool Waiting() const { return !pending_.empty() && !in_paste_; }

  // The line was silent: a kept ESC becomes the Esc key (ESC [ and ESC O become Alt+[ and
  // Alt+O); other unfinished sequences and half characters are dropped.
  void Timeout(std::vector<InputEvent>* out);

  // The mouse buttons held, as the reports so far tell.
  std::uint8_t Buttons() const { return buttons_; }

 private:
  // Each Parse function returns the number of bytes it used from the front of in, 0 when in
  // ends inside the item and more bytes are needed.
  std::size_t ParseOne(std::string_view in, std::vector<InputEvent>* out);
  std::size_t ParseEscape(std::string_view in, std::vector<InputEvent>* out);
  std::size_t ParseCsi(std::string_view in, std::vector<InputEvent>* out);
  std::size_t ParseSs3(std::string_view in, std::vector<InputEvent>* out);
  std::size_t ParseX10Mouse(std::string_view in, std::vector<InputEvent>* out);
  std::size_t ParsePaste(std::string_view in, std::vector<InputEvent>* out);
  void Mouse(int code, int x, int y, bool release, std::vector<InputEvent>* out);

  std::string pending_;
  bool in_paste_ = false;
  bool paste_after_cr_ = false;  // CR LF in a paste is one Enter
  std::uint8_t buttons_ = 0;
};

}  // namespace ui
