/*
 * Turns topics, dates and typed text into the strings the builder's dialogs show, and parses such
 * strings back. TopicNodeText puts the number first and TopicOfNodeText reads it from there, so
 * outline lines and pick lines hang on one format. Topic numbers and date parts are both read
 * through Number, which refuses a value beyond its limit instead of cutting it. Bad input comes
 * back as nullopt or a problem text, and nothing is kept between calls.
 */
#include "builder/dialog_values.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "builder/link_names.h"
#include "builder/messages.h"
#include "model/search_folding.h"
#include "model/work_file.h"
#include "platform/streams/cp866.h"

namespace builder {

namespace {

// A whole text of digits as a number in [0, limit], or nullopt.
std::optional<int> Number(std::string_view digits, int limit) {
  // At most nine digits, so the value cannot overflow int. Leading zeros count: ten digits are
  // refused even when they spell 12.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year) {
  // The month must be 1 to 12, as the index is not checked; ParseDate tests it before calling.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string TopicNodeText(int n, std::string_view name) {
  return std::to_string(n) + " " + std::string(name);
}

std::optional<int> TopicOfNodeText(std::string_view text) {
  text = TrimBlanks(text);
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // The number must stop at a blank or at the end: "3 Links" and "3" give 3, while "3Links" gives
  // nullopt and ParsePickedTopics tries it as a name.
  if (digits == 0 || (digits < text.size() && text[digits] != ' ')) return std::nullopt;
  return Number(text.substr(0, digits), kMaxTopic);
}

std::unique_ptr<ui::OutlineNode> TopicNodes(const TopicTable& topics) {
  std::unique_ptr<ui::OutlineNode> root;
  ui::OutlineNode* last = nullptr;
  for (int n : topics.Numbers()) {
    auto node = std::make_unique<ui::OutlineNode>(TopicNodeText(n, topics.Name(n)));
    // Taken before the move, which leaves `node` null; the nodes own each other through `next`,
    // and `last` only points at the tail.
    ui::OutlineNode* placed = node.get();
    if (last == nullptr) {
      root = std::move(node);
    } else {
      last->next = std::move(node);
    }
    last = placed;
  }
  return root;
}

int TopicLine(const TopicTable& topics, int n) {
  int line = 0;
  // Must walk the topics in the same order as TopicNodes, or the line would show another topic.
  for (int topic : topics.Numbers()) {
    if (topic == n) return line;
    ++line;
  }
  return 0;
}

PickedTopics ParsePickedTopics(std::string_view text, const TopicTable& topics) {
  PickedTopics picked;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view item = TrimBlanks(text.substr(0, end));
    // npos + 1 wraps to 0 and would give the whole text again, so after the last item `text` is
    // emptied or the loop would not end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (item.empty()) continue;
    int n = -1;
    if (const std::optional<int> number = TopicOfNodeText(item)) {
      n = topics.Exists(*number) ? *number : -1;
    } else {
      n = topics.FindByName(item);
    }
    // The first bad item ends the parse with the topics before it still in the result, so callers
    // must look at `problem` first.
    if (n < 0) {
      picked.problem = text::NoSuchTopic(item);
      return picked;
    }
    bool seen = false;
    for (std::int16_t topic : picked.topics) seen = seen || topic == n;
    if (!seen) picked.topics.push_back(static_cast<std::int16_t>(n));
  }
  return picked;
}

std::string DateText(const model::CardDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
  return text;
}

std::optional<model::CardDate> ParseDate(std::string_view text) {
  text = TrimBlanks(text);
  int parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Empty digits fail here, as in "5..2024", and the limit lets the year fit 16 bits. The year
    // is taken as typed: "5.3.24" means year 24.
    const std::optional<int> value = Number(text.substr(0, end), 9999);
    if (!value.has_value()) return std::nullopt;
    parts[i] = *value;
    text.remove_prefix(end);
    if (i < 2) {
      if (text.empty() || (text[0] != '.' && text[0] != '/' && text[0] != '-')) return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  const int day = parts[0];
  const int month = parts[1];
  const int year = parts[2];
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) {
    return std::nullopt;
  }
  return model::CardDate{static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                         static_cast<std::int16_t>(year)};
}

model::CardDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900, so 2024 arrives as 124.
  return model::CardDate{static_cast<std::uint8_t>(local.tm_mday),
                         static_cast<std::uint8_t>(local.tm_mon + 1),
                         static_cast<std::int16_t>(local.tm_year + 1900)};
}

std::vector<std::string> StoredLinesOf(std::string_view bytes, int* replaced, int* cut) {
  std::vector<std::string> lines = model::WorkFileLines(bytes, replaced, cut);
  for (std::string& line : lines) {
    if (line.empty()) line = " ";
  }
  if (lines.empty()) lines.push_back(" ");
  return lines;
}

}  // namespace builder
