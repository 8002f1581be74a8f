#include "viewer/link_editing.h"

#include <algorithm>
#include <utility>

#include "platform/streams/cp866.h"
#include "viewer/link_markup.h"

namespace viewer {

using namespace streams::literals;

namespace {

// Stored lines next to what they show.
struct Parsed {
  std::vector<std::string> display;
  std::vector<MarkedLink> links;
};

Parsed Parse(const std::vector<std::string>& stored) {
  Parsed parsed{stored, FindLinks(stored)};
  StripMarkup(parsed.display, parsed.links);
  return parsed;
}

// The check that makes every edit safe: `stored` shows exactly `display` with exactly `spans`.
// It catches what no local rule can see, such as an ordinary "{" before the edit that the new
// markup would turn into a link, or a "}" in a target name.
bool SameSpans(const std::vector<MarkedLink>& links, const std::vector<LinkSpan>& spans) {
  return std::equal(links.begin(), links.end(), spans.begin(), spans.end(),
                    [](const MarkedLink& link, const LinkSpan& span) { return link.span == span; });
}

bool ParsesTo(const std::vector<std::string>& stored, const std::vector<std::string>& display,
              const std::vector<LinkSpan>& spans) {
  const Parsed parsed = Parse(stored);
  return parsed.display == display && SameSpans(parsed.links, spans);
}

// The index in stored line `line` of the character shown at 0-based index `shown` of that line.
// Markup that ends just before the character is passed, so the index is that of the visible
// character itself.
std::size_t StoredIndex(const std::vector<MarkedLink>& links, std::size_t line, std::size_t shown) {
  std::size_t index = shown;
  auto pass = [&](std::size_t cut_line, std::size_t from, std::size_t to) {
    if (cut_line == line && from <= index) index += to - from;
  };
  // Cuts come in text order, so each one that starts at or before the growing index precedes
  // the character.
  for (const MarkedLink& link : links) {
    pass(link.markup.brace_line, link.markup.brace, link.markup.brace + 1);
    pass(link.markup.bar_line, link.markup.bar, link.markup.bar_end);
  }
  return index;
}

// Whether the stored text is still the one `text` shows: the same lines and the same links.
// `added`, when given, is a link that the view may already have put into its index for the
// edit under way; it is not looked for in the stored text.
bool StillShows(const Parsed& stored, const ArticleText& text, const LinkSpan* added) {
  if (stored.display != text.lines()) return false;
  std::vector<LinkSpan> expected = text.link_index().links();
  if (added) {
    LinkSpan span = *added;
    span.key = SpanKey(span.line, span.start_column);
    auto it = std::find(expected.begin(), expected.end(), span);
    if (it != expected.end()) expected.erase(it);
  }
  return SameSpans(stored.links, expected);
}

template <typename Rewrite>
LinkEditResult EditStoredText(const ArticleText& text, const LinkSpan* added, Rewrite rewrite) {
  std::optional<std::vector<std::string>> stored = text.source().LoadText(text.article_number());
  if (!stored) return LinkEditResult::kTextLocked;
  if (!StillShows(Parse(*stored), text, added)) return LinkEditResult::kTextChanged;
  const LinkEditResult result = rewrite(*stored);
  if (result != LinkEditResult::kOk) return result;
  if (!text.source().SaveText(*stored, text.article_number(), text.title()).ok()) {
    return LinkEditResult::kSaveFailed;
  }
  return LinkEditResult::kOk;
}

}  // namespace

std::string LinkEditMessage(LinkEditResult result) {
  switch (result) {
    case LinkEditResult::kOk:
      return {};
    case LinkEditResult::kTextLocked:
      return std::string("Текст статьи занят другим пользователем. Ссылки не изменены."_cp);
    case LinkEditResult::kTextChanged:
      return std::string("Текст статьи изменен другим пользователем. Откройте статью снова."_cp);
    case LinkEditResult::kLineTooLong:
      return std::string("Ссылка не сохранена: строка текста стала бы длиннее 255 знаков."_cp);
    case LinkEditResult::kSpanOutsideText:
      return std::string("Ссылка не сохранена: выделенный текст не найден в статье."_cp);
    case LinkEditResult::kNoSuchLink:
      return std::string("Ссылка не найдена в сохраненном тексте статьи."_cp);
    case LinkEditResult::kWouldChangeText:
      return std::string(
          "Ссылки не изменены: иначе изменился бы текст статьи или другие ссылки."_cp);
    case LinkEditResult::kSaveFailed:
      return std::string("Не удалось сохранить текст статьи. Ссылки не изменены."_cp);
  }
  return {};
}

LinkEditResult AddLinkMarkup(std::vector<std::string>& stored, const LinkSpan& span) {
  const Parsed parsed = Parse(stored);
  const std::vector<std::string>& display = parsed.display;
  if (span.line < 0 || static_cast<std::size_t>(span.line) >= display.size() ||
      span.start_column < 1 ||
      static_cast<std::size_t>(span.start_column) > display[span.line].size() ||
      span.end_column < span.start_column) {
    return LinkEditResult::kSpanOutsideText;
  }
  const std::size_t first = static_cast<std::size_t>(span.line);
  // The end as a line and a column of the displayed text.
  std::size_t last = first;
  std::int64_t end_column = span.end_column;
  while (end_column > std::int64_t(display[last].size())) {
    end_column -= std::int64_t(display[last].size());
    if (++last == display.size()) return LinkEditResult::kSpanOutsideText;
  }

  const std::size_t open = StoredIndex(parsed.links, first, span.start_column - 1);
  const std::size_t close = StoredIndex(parsed.links, last, std::size_t(end_column - 1)) + 1;
  std::vector<std::string> edited = stored;
  // The closing markup first: on a one-line span the brace would move it by one.
  edited[last].insert(close, "|" + span.target + "}");
  edited[first].insert(open, 1, '{');
  if (edited[first].size() > kMaxStoredLineLength || edited[last].size() > kMaxStoredLineLength) {
    return LinkEditResult::kLineTooLong;
  }

  LinkIndex expected;
  for (const MarkedLink& link : parsed.links) expected.AddLink(link.span);
  expected.AddLink(LinkSpan{span.line, span.start_column, span.end_column, span.target, 0});
  if (!ParsesTo(edited, display, expected.links())) return LinkEditResult::kWouldChangeText;
  stored = std::move(edited);
  return LinkEditResult::kOk;
}

LinkEditResult RemoveLinkMarkup(std::vector<std::string>& stored, int n) {
  const Parsed parsed = Parse(stored);
  if (n < 0 || static_cast<std::size_t>(n) >= parsed.links.size()) {
    return LinkEditResult::kNoSuchLink;
  }
  std::vector<std::string> edited = stored;
  StripMarkup(edited, {parsed.links[static_cast<std::size_t>(n)]});
  std::vector<LinkSpan> expected;
  for (std::size_t i = 0; i < parsed.links.size(); ++i) {
    if (i != static_cast<std::size_t>(n)) expected.push_back(parsed.links[i].span);
  }
  if (!ParsesTo(edited, parsed.display, expected)) return LinkEditResult::kWouldChangeText;
  stored = std::move(edited);
  return LinkEditResult::kOk;
}

LinkEditResult RemoveAllLinkMarkup(std::vector<std::string>& stored) {
  Parsed parsed = Parse(stored);
  // Without markup the stored lines are the displayed ones; they must not show a link again.
  if (!FindLinks(parsed.display).empty()) return LinkEditResult::kWouldChangeText;
  stored = std::move(parsed.display);
  return LinkEditResult::kOk;
}

LinkEditResult AddLinkMarkup(const ArticleText& text, const LinkSpan& span) {
  return EditStoredText(
      text, &span, [&](std::vector<std::string>& stored) { return AddLinkMarkup(stored, span); });
}

LinkEditResult RemoveLinkMarkup(const ArticleText& text, int n) {
  return EditStoredText(
      text, nullptr, [&](std::vector<std::string>& stored) { return RemoveLinkMarkup(stored, n); });
}

LinkEditResult RemoveAllLinkMarkup(const ArticleText& text) {
  return EditStoredText(
      text, nullptr, [](std::vector<std::string>& stored) { return RemoveAllLinkMarkup(stored); });
}

}  // namespace viewer
