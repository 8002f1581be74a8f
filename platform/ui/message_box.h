// Message boxes and the input box: small modal dialogs centred on the screen.
//
//   if (ui::MessageBox(text, ui::kMfConfirmation | ui::kMfYesButton | ui::kMfNoButton) ==
//       ui::kCmYes) { ... }
//
// A message box shows its text as a static text (byte 3 centres a line, byte 13 breaks one) under
// the title its kind names, with the buttons the flags ask for, in the order Yes, No, OK, Cancel;
// it returns the command of the button pressed (kCmYes 12, kCmNo 13, kCmOK 10, kCmCancel 11),
// and kCmCancel for Esc. Without a running program they return kCmCancel at once. A text that
// does not fit makes the box grow about its centre, within the screen (the desktop): wide enough
// for its longest word, tall enough for all its lines, and wider again when the height runs out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"

namespace ui {

// Kinds (the low bits of the flags): they choose the title.
inline constexpr std::uint16_t kMfWarning = 0x0000;       // "Warning"
inline constexpr std::uint16_t kMfError = 0x0001;         // "Error"
inline constexpr std::uint16_t kMfInformation = 0x0002;   // "Information"
inline constexpr std::uint16_t kMfConfirmation = 0x0003;  // "Confirm"
// Buttons; any combination.
inline constexpr std::uint16_t kMfYesButton = 0x0100;
inline constexpr std::uint16_t kMfNoButton = 0x0200;
inline constexpr std::uint16_t kMfOKButton = 0x0400;
inline constexpr std::uint16_t kMfCancelButton = 0x0800;
inline constexpr std::uint16_t kMfYesNoCancel = kMfYesButton | kMfNoButton | kMfCancelButton;
inline constexpr std::uint16_t kMfOKCancel = kMfOKButton | kMfCancelButton;

// A 40 x 9 box centred on the screen (larger for a text that needs it).
std::uint16_t MessageBox(std::string_view text, std::uint16_t flags);
// A box with the given bounds (screen coordinates), grown as the text needs.
std::uint16_t MessageBoxRect(const Rect& bounds, std::string_view text, std::uint16_t flags);

// A 60 x 8 box centred on the screen with a labelled input line of up to `limit` characters,
// holding `text` at first. On OK, `text` gets what the line holds; returns kCmOK or kCmCancel.
std::uint16_t InputBox(std::string_view title, std::string_view label, std::string& text,
                       int limit);
std::uint16_t InputBoxRect(const Rect& bounds, std::string_view title, std::string_view label,
                           std::string& text, int limit);

}  // namespace ui
