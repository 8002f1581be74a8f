// The command numbers and the help context of the builder tulmeso. Its menu bar, status line and
// dialogs in "Morvalen.stl" carry them, so their values are fixed; each is defined here and
// nowhere else. The builder's dialogs also end with the card fields dialog's 121 and 122
// (widgets/commands.h) and the card list dialog's 128 (browse/commands.h).
#pragma once

#include <cstdint>

namespace builder {

// The menu bar and the status line.
inline constexpr std::uint16_t kCmTopics = 4301;      // the topic tree
inline constexpr std::uint16_t kCmNewArticle = 4302;  // a new article
inline constexpr std::uint16_t kCmEditCards = 4303;   // an article's cards

// The buttons of the topic tree; each ends that dialog with its command.
inline constexpr std::uint16_t kCmAddTopic = 4311;
inline constexpr std::uint16_t kCmRenameTopic = 4312;
inline constexpr std::uint16_t kCmRemoveTopic = 4313;

// The help context of the builder's menu, status line and dialogs: its topic in "Morvalen.hlp".
inline constexpr std::uint16_t kBuilderHelpCtx = 190;

}  // namespace builder
