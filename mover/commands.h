// The command and broadcast numbers of the Mover. The stored menus and status line carry them and
// the shell forwards them to the open Mover window, so their values are fixed; each is defined
// here and nowhere else. The topic commands (10000 + n), which the window takes while it is open,
// are in model/topic_files.h.
#pragma once

#include <cstdint>

namespace mover {

namespace mover_cm {
// Query broadcast: the Mover window answers it.
inline constexpr std::uint16_t kQuery = 4003;
// Broadcasts the shell forwards to the window (140..144).
inline constexpr std::uint16_t kAnswer = 140;
inline constexpr std::uint16_t kTextViewer = 141;  // shows or hides the text viewer
inline constexpr std::uint16_t kCopy = 142;
inline constexpr std::uint16_t kMove = 143;
inline constexpr std::uint16_t kDelete = 144;
// Query broadcast: a text file viewer answers it, so that its owner learns that one is there.
inline constexpr std::uint16_t kQueryTextViewer = 8101;
}  // namespace mover_cm

// The answers of the duplicate prompt, as its buttons' commands.
inline constexpr std::uint16_t kDuplicateAdd = 12;
inline constexpr std::uint16_t kDuplicateAll = 13;
inline constexpr std::uint16_t kDuplicateSkip = 11;

}  // namespace mover
