// The application palettes of vantaro: 81 attributes for each screen mode.
//
// Entries 1-63 colour the framework's views by its own numbering (platform/ui/palette.h);
// 64-68 the article window's frame and scroll bars, 69 normal text, 70 a link, 71 the current
// link, 72 a marked span, 73 found text; the help window draws with 64-71; 74-81 are carried
// but nothing draws with them.
#pragma once

#include <cstddef>

#include "platform/ui/back_end.h"
#include "platform/ui/palette.h"

namespace shell {

inline constexpr std::size_t kAppPaletteSize = 81;

// The palette for a screen mode (colour, black-and-white, monochrome); static storage.
ui::Palette ShellPalette(ui::ScreenMode mode);

}  // namespace shell
