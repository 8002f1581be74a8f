// What the builder's dialogs show and what it reads back from them: the topic tree of the topic
// views, the topics picked into a line, dates, and the lines of a text typed elsewhere. Texts are
// code page 866.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/topic_table.h"
#include "model/card_record.h"
#include "platform/ui/outline.h"

namespace builder {

// The outline line of topic n: its number, a blank, its name ("3 Гипертекстовые ссылки"), so
// that a picked line names its topic whatever its name.
std::string TopicNodeText(int n, std::string_view name);
// The topic number a line of the outline (or a picked item) begins with.
std::optional<int> TopicOfNodeText(std::string_view text);

// One top-level node per topic, in number order; none when there are no topics.
std::unique_ptr<ui::OutlineNode> TopicNodes(const TopicTable& topics);
// The line of the outline that shows topic n (0 when none does).
int TopicLine(const TopicTable& topics, int n);

struct PickedTopics {
  std::vector<std::int16_t> topics;  // each once, in the order picked
  std::string problem;               // for the user; empty when every item named a topic
};

// The topics of a pick line: items separated by ";", each an outline line (its number counts),
// a number, or a topic's name (folded as the title search folds). Empty items are skipped.
PickedTopics ParsePickedTopics(std::string_view text, const TopicTable& topics);

// "dd.mm.yyyy".
std::string DateText(const model::CardDate& date);
// A date typed as d.m.yyyy (or with "/" or "-" between), blanks around it allowed; nullopt
// when it is no calendar date of the years 1 to 9999.
std::optional<model::CardDate> ParseDate(std::string_view text);
// Today, local time.
model::CardDate Today();

// The stored lines of a text read from a file or from the editor's work file (bytes in the
// external encoding, platform/os/charset.h): an empty line becomes one blank, as the work-file
// import stores it, and a text without lines is one blank line. *replaced and *cut get what
// model::WorkFileLines tells.
std::vector<std::string> StoredLinesOf(std::string_view bytes, int* replaced, int* cut);

}  // namespace builder
