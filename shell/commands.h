// The command, broadcast and help context numbers the shell owns. The stored menus and status
// line carry them, so their values are fixed; each is defined here and nowhere else. The shell also
// dispatches the numbers of the screens it forwards to, which their own layers define: the article
// view's in viewer/commands.h, the Mover's in mover/commands.h, the card list dialog's in
// browse/commands.h, the topic commands (10000 + n) in model/topic_files.h.
#pragma once

#include <cstdint>

namespace shell {

// Commands of the menu bar and the status line.
namespace cm {
inline constexpr std::uint16_t kAbout = 4015;
inline constexpr std::uint16_t kShowClipboard = 105;
// TextViewMode := copy mode (2994); also a broadcast of the "PopRefer" menu.
inline constexpr std::uint16_t kSetCopyMode = 107;
inline constexpr std::uint16_t kSearch = 172;           // becomes the key F3
inline constexpr std::uint16_t kPreviousResults = 173;  // becomes the key F4
inline constexpr std::uint16_t kSearchTexts = 177;      // becomes the key Shift+F3
inline constexpr std::uint16_t kWorkingDirectory = 176;
inline constexpr std::uint16_t kPopWindow = 3098;
inline constexpr std::uint16_t kPopConfig = 4021;
inline constexpr std::uint16_t kPopRefer = 3099;
inline constexpr std::uint16_t kEditorPath = 4020;
inline constexpr std::uint16_t kMenuBuilder = 3097;
inline constexpr std::uint16_t kTreeBuilder = 4013;
inline constexpr std::uint16_t kOpenMover = 4002;
// The command of the one item of the menu bar shown when "Menu" cannot be loaded; nothing
// answers it.
inline constexpr std::uint16_t kEmptyMenu = 9999;

// Broadcasts from the "PopRefer" menu that set TextViewMode.
inline constexpr std::uint16_t kModeNormal = 1052;     // := mark may be a link (2990)
inline constexpr std::uint16_t kModeConfirm = 1053;    // asks, then := delete links (2992)
inline constexpr std::uint16_t kModeAlternate = 1054;  // := mark copied (2991)
}  // namespace cm

// Broadcasts the article window answers.
namespace article_window_cm {
// Query: is there an article window? Consumed.
inline constexpr std::uint16_t kQueryArticleWindow = 2070;
// Consumed, nothing else: the article window only acknowledges it.
inline constexpr std::uint16_t kAcknowledge = 4022;
}  // namespace article_window_cm

// Help contexts (the status line "Morvalen.stl" has a set of keys for each).
inline constexpr std::uint16_t kDesktopHelpCtx = 101;
inline constexpr std::uint16_t kTextsHelpCtx = 121;    // an article of "texts.res"
inline constexpr std::uint16_t kPrivateHelpCtx = 161;  // a private addition
inline constexpr std::uint16_t kClipboardHelpCtx = 181;

}  // namespace shell
