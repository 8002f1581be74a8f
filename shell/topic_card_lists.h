// Topic lists: the cards of one topic in the card list dialog, for a topic command (10000 + n)
// while no Mover window is open, and again whenever an article window opened from such a list
// closes, focused on the card it was opened from.
//
//   app.hooks().show_topic_list = [&app](int topic) {
//     ShowTopicListAndOpen(app, model::kTopicCommandFirst + topic, 0);
//   };
//
// The list is rebuilt from the table every time; the dialog's title is the topic's name from
// "NameCol.col" without its "~" marks. From the list the user opens an article (the list closes
// and the article window opens), writes one to the printer or a file, or stores a card whose
// marks changed; cancelling sets TextViewMode to 2991.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/cursor.h"

namespace shell {

class ShellApplication;

// What Open article needs: the article window opens article `article_no` of the store file
// `texts_file` (a native path) indexed by `cursor` (null: the store has no index table), and
// remembers where it came from so that closing it can bring the topic list back.
struct ArticleOpening {
  tables::Cursor* cursor = nullptr;
  std::string texts_file;
  std::int32_t article_no = 0;
  int list_index = 0;
  std::uint16_t topic_command = 0;  // 10000 + topic, 0 when not opened from a topic list
  bool return_to_list = false;
  std::uint16_t help_ctx = 0;
  // The folded words of a full-text search: the article opens where the first of them stands,
  // all of them marked as the text search marks what it found.
  std::vector<std::string> hit_words;
};

// How a topic list ended.
struct TopicListResult {
  std::uint16_t command = 0;     // the dialog's last result (0: the list never showed)
  std::int32_t card_number = 0;  // the chosen card's ArticleNo when command is 128
  int index = 0;                 // the card focused last
};

// The native path of the texts of topic lists: "texts.res" behind the texts path of
// "morvalen.env" and a backslash, or in the program's directory when that path is empty. Empty
// with *error (code page 866) when the texts path names an unmapped drive.
std::string TopicTextsFile(ShellApplication& app, std::string* error = nullptr);

// Runs the topic list of `topic_command` (10000 + topic) with card `index` focused until it ends.
// A topic that "NameCol.col" or "FileCol.col" lacks, or whose cards cannot be loaded (a refused
// lock), shows nothing and gives command 0.
TopicListResult RunTopicList(ShellApplication& app, std::uint16_t topic_command, int index);

// RunTopicList, then, when it ended with "open" on a card whose number is not 0, opens that
// article through the open_article hook (help context 121, returning to this list).
void ShowTopicListAndOpen(ShellApplication& app, std::uint16_t topic_command, int index);

}  // namespace shell
