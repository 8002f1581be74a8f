// The builder's resources in "Morvalen.stl" (resources/builder_dialogs.vrs holds the demo's) and
// the views the builder reads in each dialog.
//
// A dialog is found by key and loaded through the program's stream types. The views the builder
// fills and reads are those that carry data (an input line, radio buttons), taken in tab order
// (the order of the script); a dialog whose views of that kind differ from what the builder needs
// is refused with a message, as a missing one is, and nothing is done.
//
//   key               type                        views that carry data
//   "TulmesoMenu"     menu bar (40)               -
//   "TulmesoStatus"   status line (42)            -
//   "TulmesoTopics"   dialog (10)                 -; a topic outline (7100) among its views,
//                                                 buttons 4311 add, 4312 rename, 4313 remove
//   "TulmesoTopic"    dialog (10)                 number input line (2003): the number;
//                                                 input line: the name; input line: file string
//   "TulmesoRename"   dialog (10)                 input line: the new name
//   "TulmesoCard"     card fields dialog (2002)   its three fields: Title, Info1, Info2
//   "TulmesoPick"     topic pick dialog (7101)    its topic outline and input line
//   "TulmesoArticle"  dialog (10)                 input line: the number; input line: the name
//                                                 for links; radio buttons: the text (empty,
//                                                 from a file, in the editor); input line: file
//   "TulmesoFind"     card list dialog (2301)     its title list; 128 on a card chooses it
//   "TulmesoEdit"     card fields dialog (2002)   its three fields; 121 the date, 122 more topics
//   "TulmesoDate"     dialog (10)                 input line: the date, dd.mm.yyyy
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/cluster.h"
#include "platform/ui/group.h"
#include "platform/ui/input_line.h"
#include "widgets/number_input_line.h"

namespace builder {

inline constexpr std::string_view kResourceFileName = "Morvalen.stl";
inline constexpr std::string_view kHelpFileName = "Morvalen.hlp";

inline constexpr std::string_view kMenuKey = "TulmesoMenu";
inline constexpr std::string_view kStatusKey = "TulmesoStatus";
inline constexpr std::string_view kTopicsKey = "TulmesoTopics";
inline constexpr std::string_view kTopicKey = "TulmesoTopic";
inline constexpr std::string_view kRenameKey = "TulmesoRename";
inline constexpr std::string_view kCardKey = "TulmesoCard";
inline constexpr std::string_view kPickKey = "TulmesoPick";
inline constexpr std::string_view kArticleKey = "TulmesoArticle";
inline constexpr std::string_view kFindKey = "TulmesoFind";
inline constexpr std::string_view kEditKey = "TulmesoEdit";
inline constexpr std::string_view kDateKey = "TulmesoDate";

// The views of `group` that carry data, in tab order.
std::vector<ui::View*> DataViews(const ui::Group& group);

struct TopicViews {
  widgets::NumberInputLine* number = nullptr;
  ui::InputLine* name = nullptr;
  ui::InputLine* file_string = nullptr;
};
struct NameViews {
  ui::InputLine* name = nullptr;
};
// The text of a new article: the radio buttons' values.
enum class TextSource : std::uint32_t { kEmpty = 0, kFile = 1, kEditor = 2 };
struct ArticleViews {
  ui::InputLine* number = nullptr;
  ui::InputLine* link_name = nullptr;
  ui::RadioButtons* source = nullptr;
  ui::InputLine* file = nullptr;
};
struct DateViews {
  ui::InputLine* date = nullptr;
};

// The views of each dialog, or nullopt when the dialog does not hold them as listed above.
std::optional<TopicViews> TopicViewsOf(const ui::Group& dialog);
std::optional<NameViews> NameViewsOf(const ui::Group& dialog);
std::optional<ArticleViews> ArticleViewsOf(const ui::Group& dialog);
std::optional<DateViews> DateViewsOf(const ui::Group& dialog);

// The message for a dialog of `key` that is missing or not as the builder needs it; `detail`
// (UTF-8) says why.
std::string DialogProblem(std::string_view key, std::string_view detail);

}  // namespace builder
