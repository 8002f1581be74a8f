// The values of TextViewMode, the program-wide mode word of the article view's marking. The shell
// keeps the word (ProgramState::text_view_mode) and sets it from its menus; the article view reads
// it and sets it after a mark or a copy; the card list dialog offers "end the list" (124) only in
// kMarkMayBeLink. 0 is none of them.
#pragma once

#include <cstdint>

namespace model::text_view_mode {

// A mark was made that may become a link (set by the article view).
inline constexpr std::uint16_t kMarkMayBeLink = 2990;
// The mark was copied to the clipboard (set by the article view).
inline constexpr std::uint16_t kMarkCopied = 2991;
// Link deletion was asked for (set by the shell).
inline constexpr std::uint16_t kDeleteLinks = 2992;
// Copy mode: marks are made for copying, without the link check (set by the shell).
inline constexpr std::uint16_t kCopyMode = 2994;

}  // namespace model::text_view_mode
