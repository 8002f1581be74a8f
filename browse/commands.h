// The command and broadcast numbers of the browsing screens: the card list dialog and its views,
// the topic outline and the topic lists. The stored dialogs carry some of them and the shell acts
// on the results, so their values are fixed; each is defined here and nowhere else.
#pragma once

#include <cstdint>

namespace browse {

// The card list dialog. It ends with the command it is left with (CardListDialog::EndsDialog);
// the caller carries out its results on the focused card.
inline constexpr std::uint16_t kCmCardEndList = 124;  // result: end the list (topic lists only)
inline constexpr std::uint16_t kCmCardOutput = 125;   // result: print the article or write it out
inline constexpr std::uint16_t kCmCardSearch = 127;   // broadcast, info: the search text
inline constexpr std::uint16_t kCmCardOpen = 128;     // result: Enter or double click on a title
inline constexpr std::uint16_t kCmPruneMarks = 132;   // offered while the min attribute is above 0
// Result: a mark column changed the focused card, which the caller stores (topic lists only).
inline constexpr std::uint16_t kCmCardMarked = 133;
inline constexpr std::uint16_t kCmCardListQuery = 1055;  // query broadcast: the running dialog
inline constexpr std::uint16_t kCmCardDateText = 4011;   // broadcast, info: the date text

// The topic outline and the topic lists.
// Broadcast to the owner by a topic list on a pick; info: the ui::ListViewer that picked.
inline constexpr std::uint16_t kCmTopicListPicked = 701;
// Broadcast to the owner on a pick; info: a std::string* with the topic's text, valid only while
// the broadcast is handled.
inline constexpr std::uint16_t kCmTopicPicked = 702;
// Query broadcast: the topic outline answers it (the consumer is the outline).
inline constexpr std::uint16_t kCmFindTopicOutline = 7100;

}  // namespace browse
