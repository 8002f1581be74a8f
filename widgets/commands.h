// The command and broadcast numbers of the program's shared small views. The stored dialogs carry
// some of them, so their values are fixed; each is defined here and nowhere else.
#pragma once

#include <cstdint>

namespace widgets {

// Broadcast; info_ptr: a std::string (code page 866), the text a status text line shows.
inline constexpr std::uint16_t kCmSetStatusText = 4012;
// Commands that end the modal run of a card fields dialog with that command.
inline constexpr std::uint16_t kCmCardFieldsFirst = 121;
inline constexpr std::uint16_t kCmCardFieldsSecond = 122;

}  // namespace widgets
