// Colour palettes. A palette is a byte string: entry i (1-based) of a view's palette names an
// entry of its owner's palette, and so on up to the application, whose palette holds the
// attributes themselves (View::MapColor). An empty palette passes indices through unchanged.
//
// The application palette has 81 entries per screen mode; 1-63 are the framework's:
//   1        desktop background
//   2-7      menus: normal, disabled, shortcut, selected, selected disabled, selected shortcut
//   8-15     blue window, 16-23 cyan window, 24-31 gray window (kWindowPalette layout below)
//   32-63    gray dialog (kDialogPalette layout below)
// 64-81 belong to the program.
//
// Window palette (8 entries), as windows and their standard interior views index it:
//   1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar page, 5 scroll bar controls,
//   6 scroller normal text, 7 scroller selected text, 8 reserved.
// Dialog palette (32 entries):
//   1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar page, 5 scroll bar controls,
//   6 static text, 7 label normal, 8 label selected, 9 label shortcut,
//   10 button normal, 11 button default, 12 button selected, 13 button disabled,
//   14 button shortcut, 15 button shadow, 16 cluster normal, 17 cluster selected,
//   18 cluster shortcut, 19 input line normal, 20 input line selected, 21 input line arrows,
//   22 history arrow, 23 history sides, 24 history window scroll bar page,
//   25 history window scroll bar controls, 26 list viewer normal, 27 list viewer focused,
//   28 list viewer selected, 29 list viewer divider, 30 information pane,
//   31 cluster disabled, 32 reserved.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/back_end.h"

namespace ui {

using Palette = std::string_view;

// Attribute shown for a colour index that a palette does not hold: a loud colour, so that a
// wrong index is seen at once rather than drawn invisibly.
inline constexpr std::uint8_t kErrorAttr = 0xCF;

// Application palettes, entries 1..81, for the three screen modes.
Palette DefaultAppPalette(ScreenMode mode);

// Window palettes: maps of a window's 8 entries onto the application palette.
enum class WindowPalette : std::uint8_t { kBlue = 0, kCyan = 1, kGray = 2 };
Palette WindowPaletteFor(WindowPalette which);
// A dialog's 32 entries onto the application palette (entries 32..63).
Palette DialogPalette();

}  // namespace ui
