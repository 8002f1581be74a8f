// The command and broadcast numbers of the article viewer. The program's menus and status lines
// store them, and the viewer and the rest of the program send them to each other, so their values
// are fixed; each is defined here and nowhere else. The values of TextViewMode that the view
// reads and sets are in model/text_view_mode.h.
#pragma once

#include <cstdint>

namespace viewer {

// The article view's: the shell forwards the menus' commands to the view in front
// (CurrentArticleView), as commands or as broadcasts.
namespace article_cm {
// Broadcasts: back and forward in the view's history of articles.
inline constexpr std::uint16_t kBack = 170;
inline constexpr std::uint16_t kForward = 171;
// Broadcast; info_ptr: a std::int32_t article number. The reference list sends it to the
// program when the user picks a referring article.
inline constexpr std::uint16_t kGoToArticle = 3072;
// Query: the view that consumes it is the article view.
inline constexpr std::uint16_t kQueryArticleView = 3174;
// Broadcast; info_ptr: the std::int32_t article number a new link leads to.
inline constexpr std::uint16_t kMakeLink = 2071;
// Broadcast: delete the current link (the program has asked the user).
inline constexpr std::uint16_t kDeleteLink = 2072;
// Broadcast: delete every link, after the view's own question (string 224).
inline constexpr std::uint16_t kDeleteAllLinks = 3094;
// Broadcast: the reference list of the article shown.
inline constexpr std::uint16_t kShowReferrers = 3073;
// Broadcast (from the "PopRefer" menu) or command (from the menu bar): the text search.
inline constexpr std::uint16_t kTextSearch = 4023;
// Commands.
inline constexpr std::uint16_t kCopyMark = 106;
inline constexpr std::uint16_t kSaveClipboard = 109;
// info_ptr: a std::string, the title of the article whose private addition this view shows.
inline constexpr std::uint16_t kTitleAddition = 111;
inline constexpr std::uint16_t kOpenAddition = 174;
inline constexpr std::uint16_t kExternalEditor = 4014;
// Command or broadcast (menu bar, "PopRefer", Ctrl+L): pick the article a marked span is to
// lead to; the choice comes back to the view as broadcast 2071.
inline constexpr std::uint16_t kPickLinkTarget = 2073;
// Broadcast to the desktop; info_ptr: the std::int32_t number of the article whose private
// addition is to open (the article window answers).
inline constexpr std::uint16_t kOpenPrivateAddition = 175;
}  // namespace article_cm

// Commands that end a running reference list: 3095 opens it again, 4001 ends the showing.
namespace reference_cm {
inline constexpr std::uint16_t kReopen = 3095;
inline constexpr std::uint16_t kEndList = 4001;
}  // namespace reference_cm

}  // namespace viewer
