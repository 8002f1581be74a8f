// Standard command numbers of the framework. They are stored in resource files (menus, status
// lines, buttons), so their values are fixed. Programs number their own commands from 100 up;
// broadcasts in 50..99 are the framework's own.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr std::uint16_t kCmValid = 0;
inline constexpr std::uint16_t kCmQuit = 1;
inline constexpr std::uint16_t kCmError = 2;
inline constexpr std::uint16_t kCmMenu = 3;
inline constexpr std::uint16_t kCmClose = 4;
inline constexpr std::uint16_t kCmZoom = 5;
inline constexpr std::uint16_t kCmResize = 6;
inline constexpr std::uint16_t kCmNext = 7;
inline constexpr std::uint16_t kCmPrev = 8;
inline constexpr std::uint16_t kCmHelp = 9;

// Dialog endings; message boxes return these too.
inline constexpr std::uint16_t kCmOK = 10;
inline constexpr std::uint16_t kCmCancel = 11;
inline constexpr std::uint16_t kCmYes = 12;
inline constexpr std::uint16_t kCmNo = 13;
inline constexpr std::uint16_t kCmDefault = 14;

inline constexpr std::uint16_t kCmCut = 20;
inline constexpr std::uint16_t kCmCopy = 21;
inline constexpr std::uint16_t kCmPaste = 22;
inline constexpr std::uint16_t kCmUndo = 23;
inline constexpr std::uint16_t kCmClear = 24;
inline constexpr std::uint16_t kCmTile = 25;
inline constexpr std::uint16_t kCmCascade = 26;

// Broadcasts.
inline constexpr std::uint16_t kCmReceivedFocus = 50;  // info: the view that got the focus
inline constexpr std::uint16_t kCmReleasedFocus = 51;  // info: the view that lost it
inline constexpr std::uint16_t kCmCommandSetChanged = 52;
inline constexpr std::uint16_t kCmScrollBarChanged = 53;  // info: the scroll bar
inline constexpr std::uint16_t kCmScrollBarClicked = 54;  // info: the scroll bar
inline constexpr std::uint16_t kCmSelectWindowNum = 55;   // info_long: the window number
inline constexpr std::uint16_t kCmListItemSelected = 56;  // info: the list viewer

// Help contexts the framework itself uses.
inline constexpr std::uint16_t kHcNoContext = 0;
inline constexpr std::uint16_t kHcDragging = 1;

}  // namespace ui
