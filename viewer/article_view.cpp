/*
 * Shows an article text in a scrolling view, colours its links, search hits and mark, and moves
 * between articles through their links. HandleEvent turns keys, mouse and broadcasts into link
 * selection, scrolling or a change of article. A change of article loads the new text first, then
 * adjusts the history and ends in Attach, which puts the text on screen. The two history vectors
 * run in parallel, and history_index_ names the entry on screen, so they must grow and shrink
 * together.
 */
#include "viewer/article_view.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/ui/commands.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/window.h"

namespace viewer {

namespace {

// Colour roles, 1-based entries of the view's palette.
constexpr std::uint8_t kNormalColor = 1;
constexpr std::uint8_t kLinkColor = 2;
// Replaces kLinkColor for the link numbered current_link_. As role 3 it takes the third palette
// entry, \x08.
constexpr std::uint8_t kCurrentLinkColor = 3;
constexpr std::uint8_t kMarkColor = 4;
constexpr std::uint8_t kFoundColor = 5;

// Entries 6-10 of the article window.
constexpr ui::Palette kArticleViewPalette = "\x06\x07\x08\x09\x0A";

constexpr int kWheelLines = 3;

// Narrows a scroll or link position for the history: -1 becomes 0 and 40000 becomes 32767, where a
// bare cast would wrap.
std::int16_t Clamp16(int value) {
  return static_cast<std::int16_t>(
      std::clamp<int>(value, 0, std::numeric_limits<std::int16_t>::max()));
}

// A span on its way down the rows: where it stands on the row being drawn. A span that runs
// over the end of a line goes on at column 1 of the next one with its running end reduced by
// that line's length.
struct PendingSpan {
  // Lines count from 0 and columns from 1, and the end column belongs to the span.
  std::int32_t line = 0;
  std::int32_t start_column = 0;
  std::int32_t end_column = 0;
};

// Colours the part of `span` that lies on row r (a line of the text of length `length`) into
// `buffer`, whose cell 0 shows text column `first_column`. Returns true when the span goes on
// to the next row, and then leaves *span moved there.
bool PaintSpanRow(PendingSpan* span, int length, bool may_continue, int first_column,
                  std::uint8_t attr, ui::DrawBuffer& buffer) {
  // Counts the cells from the start through one column past the text. With length 10, start 8 and
  // end 14 this gives 4 and wanted is 7, so columns 8 to 11 are coloured and the span goes on as
  // columns 1 to 4 of the next row. An end of 11 still fits and does not go on.
  const std::int64_t cells_to_line_end = static_cast<std::int64_t>(length) - span->start_column + 2;
  const std::int64_t wanted = static_cast<std::int64_t>(span->end_column) - span->start_column + 1;
  const bool continues = may_continue && wanted > cells_to_line_end;
  const std::int64_t count = continues ? cells_to_line_end : wanted;
  // Text column c shows in cell c - first_column; cells left of the view are dropped.
  std::int64_t from = static_cast<std::int64_t>(span->start_column) - first_column;
  std::int64_t to = from + count;  // exclusive
  // Clipping changes only what is painted. The step to the next row below works from the unclipped
  // columns, so a span scrolled out sideways still continues correctly.
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, buffer.Width());
  for (std::int64_t x = from; x < to; ++x) buffer.PutAttribute(static_cast<int>(x), attr);
  if (!continues) return false;
  span->line += 1;
  span->end_column -= length;
  span->start_column = 1;
  return true;
}

// The first entry of `spans` (in key order) whose line is at or below `line`.
template <typename Span>
std::size_t FirstFromLine(const std::vector<Span>& spans, std::int32_t line) {
  // The binary search relies on the spans being sorted by line. When every span lies above the
  // line it returns spans.size(), which callers must check before indexing.
  return static_cast<std::size_t>(
      std::lower_bound(spans.begin(), spans.end(), line,
                       [](const Span& s, std::int32_t l) { return s.line < l; }) -
      spans.begin());
}

}  // namespace

// The parameter text is moved from here, so valid_ is read from text_, which must therefore be
// declared before valid_ in the class.
ArticleView::ArticleView(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar,
                         ui::ScrollBar* v_scroll_bar, ArticleText text,
                         ArticleViewServices services)
    : ui::Scroller(bounds, h_scroll_bar, v_scroll_bar),
      text_(std::move(text)),
      services_(std::move(services)),
      valid_(text_.loaded()) {
  SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
  SetEventMask(event_mask() | ui::kEvMouseWheel);
  // The first article is entry 0 of both histories, so that leaving it has a slot to record its
  // position in.
  article_history_.push_back(text_.article_number());
  position_history_.push_back({});
  SetLimit(kArticleScrollWidth, static_cast<int>(text_.lines().size()));
}

void ArticleView::SetCurrentLink(int n) {
  // A number outside the links is ignored and the present choice stays.
  if (n < 0 || n >= text_.link_index().link_count()) return;
  current_link_ = n;
  DrawView();
}

void ArticleView::SetMark(const LinkSpan& span) {
  mark_ = span;
  mark_active_ = true;
  DrawView();
}

void ArticleView::ClearMark() {
  mark_active_ = false;
  DrawView();
}

ui::Palette ArticleView::GetPalette() const { return kArticleViewPalette; }

bool ArticleView::Valid(std::uint16_t command) {
  // Only whether the view was built on a text; a window must always be allowed to close.
  if (command == ui::kCmValid) return valid_;
  return ui::Scroller::Valid(command);
}

void ArticleView::ChangeBounds(const ui::Rect& bounds) {
  ui::Scroller::ChangeBounds(bounds);
  // The horizontal limit is a fixed width, whatever the longest line; the vertical one is the
  // number of lines.
  SetLimit(kArticleScrollWidth, static_cast<int>(text_.lines().size()));
}

void ArticleView::Draw() {
  const int width = size().x;
  const int height = size().y;
  const std::vector<std::string>& lines = text_.lines();
  const std::int64_t line_count = static_cast<std::int64_t>(lines.size());
  const int top = delta().y;
  const int first_column = delta().x + 1;  // the text column shown in cell 0
  const std::uint8_t normal = MapColor(kNormalColor);
  const std::uint8_t link = MapColor(kLinkColor);
  const std::uint8_t current = MapColor(kCurrentLinkColor);
  const std::uint8_t marked = MapColor(kMarkColor);
  const std::uint8_t found = MapColor(kFoundColor);

  // Cursors into the links and found spans by the top line, so that a row costs only the spans
  // on it, however long the text.
  const std::vector<LinkSpan>& links = text_.link_index().links();
  const std::vector<FoundSpan>& hits = text_.link_index().hits();
  std::size_t NextLink = FirstFromLine(links, top);
  std::size_t next_hit = FirstFromLine(hits, top);
  bool link_pending = false;
  std::size_t pending_index = 0;
  PendingSpan pending_link;
  // A mark is followed only from its first line, so that line must lie between the top row and the
  // end of the text.
  bool mark_pending = mark_active_ && mark_.line >= top && mark_.line < line_count;
  PendingSpan pending_mark{mark_.line, mark_.start_column, mark_.end_column};

  ui::DrawBuffer buffer(width);
  for (int y = 0; y < height; ++y) {
    const std::int64_t r = static_cast<std::int64_t>(top) + y;
    // Blanking the whole row first gives short lines and rows below the text their background.
    buffer.MoveChar(0, ' ', normal, width);
    if (r >= line_count) {
      // A span that would run past the last line ends there.
      link_pending = false;
      mark_pending = false;
      WriteLine(0, y, width, 1, buffer);
      continue;
    }
    const std::string& line = lines[static_cast<std::size_t>(r)];
    const int length = static_cast<int>(line.size());
    // Keeps substr within the line: with length 4 and first column 6 the offset 5 would throw.
    // Such a row stays blank.
    if (first_column <= length) {
      buffer.MoveStr(0, std::string_view(line).substr(static_cast<std::size_t>(first_column - 1)),
                     normal);
    }

    // Paints the links of this row in order, beginning with one carried over from the row above.
    // The loop ends when no further link starts here or when one runs on to the next row.
    for (;;) {
      if (!link_pending) {
        while (NextLink < links.size() && links[NextLink].line < r) ++NextLink;
        if (NextLink >= links.size() || links[NextLink].line != r) break;
        pending_index = NextLink++;
        const LinkSpan& s = links[pending_index];
        pending_link = {s.line, s.start_column, s.end_column};
        link_pending = true;
      }
      if (pending_link.line != r) break;
      // pending_index stays with a link over all its rows, so a current link keeps its colour
      // after a line end.
      const std::uint8_t attr = static_cast<int>(pending_index) == current_link_ ? current : link;
      // On true, link_pending stays set and pending_link already stands on the next row.
      if (PaintSpanRow(&pending_link, length, true, first_column, attr, buffer)) break;
      link_pending = false;
    }

    // Hits are painted after the links and before the mark, so a hit covers a link's colour and
    // the mark covers both. A hit is never carried to the next row.
    while (next_hit < hits.size() && hits[next_hit].line <= r) {
      const FoundSpan& h = hits[next_hit++];
      if (h.line != r) continue;
      PendingSpan span{h.line, h.start_column, h.end_column};
      PaintSpanRow(&span, length, false, first_column, found, buffer);
    }

    if (mark_pending && pending_mark.line == r) {
      mark_pending = PaintSpanRow(&pending_mark, length, true, first_column, marked, buffer);
    }
    WriteLine(0, y, width, 1, buffer);
  }
}

void ArticleView::NextLink() {
  const int count = text_.link_index().link_count();
  if (count == 0) return;
  // Wraps at the end: with 3 links, 2 is followed by 0.
  current_link_ = current_link_ + 1 >= count ? 0 : current_link_ + 1;
  MakeLinkVisible();
  DrawView();
}

void ArticleView::PreviousLink() {
  const int count = text_.link_index().link_count();
  if (count == 0) return;
  // Wraps at the start, so with 3 links 0 goes to 2. A number left over from a text with more
  // links also lands on the last one.
  current_link_ = current_link_ <= 0 || current_link_ > count ? count - 1 : current_link_ - 1;
  MakeLinkVisible();
  DrawView();
}

// Scrolls no further than needed to show the current link's first line, and not at all when it is
// already in view.
void ArticleView::MakeLinkVisible() {
  LinkSpan l;
  if (!text_.link_index().GetLink(current_link_, &l)) return;
  const std::vector<std::string>& lines = text_.lines();
  const std::int64_t line_length =
      l.line >= 0 && l.line < static_cast<std::int64_t>(lines.size())
          ? static_cast<std::int64_t>(lines[static_cast<std::size_t>(l.line)].size())
          : 0;
  // A link that runs over the line end counts only up to that end: start 70, end 95 and line
  // length 80 give 10.
  const std::int64_t w = (l.end_column > line_length ? line_length : l.end_column) - l.start_column;
  std::int64_t x = delta().x;
  std::int64_t t = delta().y;
  const int width = size().x;
  const int height = size().y;
  if (x >= l.start_column) {
    x = l.start_column - 1;
  } else if (l.start_column + w > x + width) {
    // Leaves one column free to the right. With a link end of 80 and width 60, x becomes 21 and
    // the view shows columns 22 to 81.
    x = l.start_column + w - width + 1;
  }
  if (t > l.line) t = l.line - 1;
  if (t + height - 1 < l.line) t = l.line - height + 1;
  if (x != delta().x || t != delta().y) {
    ScrollTo(static_cast<int>(std::clamp<std::int64_t>(x, 0, kArticleScrollWidth)),
             static_cast<int>(std::clamp<std::int64_t>(t, 0, std::numeric_limits<int>::max())));
  }
}

void ArticleView::FollowLink() {
  LinkSpan l;
  if (!text_.link_index().GetLink(current_link_, &l)) return;
  // Without the service the target is article 0, which takes the same path through OpenArticle as
  // any other number.
  const ArticleNo target =
      services_.article_no_of_file ? services_.article_no_of_file(l.target) : 0;
  OpenArticle(target);
}

// Takes source and container from the text on screen, so text_ must still hold them whenever an
// article is opened.
ArticleText ArticleView::OpenText(ArticleNo n) const {
  return ArticleText::Open(text_.source(), text_.container_name(), n, services_.report);
}

ArticleView::Position ArticleView::PresentPosition() const {
  return {Clamp16(delta().y), Clamp16(current_link_)};
}

void ArticleView::OpenArticle(ArticleNo n) {
  mark_active_ = false;
  ArticleText opened = OpenText(n);
  if (opened.loaded()) {
    // The position belongs to the entry being left, so it is stored before the index moves.
    position_history_[static_cast<std::size_t>(history_index_)] = PresentPosition();
    ++history_index_;
    const auto at = static_cast<std::size_t>(history_index_);
    // Drops the entries ahead before adding the new one. With A, B, C and B on screen, opening D
    // leaves A, B, D.
    article_history_.resize(at);
    position_history_.resize(at);
    article_history_.push_back(n);
    position_history_.push_back({});
    Attach(std::move(opened));
    return;
  }
  // The open has shown string 206. The present entry is read again and shown where it was
  // recorded; if it cannot be read either, the text on screen stays.
  ArticleText present = OpenText(article_history_[static_cast<std::size_t>(history_index_)]);
  if (present.loaded()) {
    Attach(std::move(present));
  } else {
    // Attach takes its argument by value, so the text moves out of text_ into the parameter and
    // back, without a self-move.
    Attach(std::move(text_));
  }
}

void ArticleView::GoBack() {
  if (history_index_ <= 0) return;
  // Loads before anything is changed, so a failed load leaves mark, history and position as they
  // were.
  ArticleText earlier = OpenText(article_history_[static_cast<std::size_t>(history_index_ - 1)]);
  // A locked entry is not stepped onto: string 206 has been shown, the view stays.
  if (!earlier.loaded()) return;
  mark_active_ = false;
  position_history_[static_cast<std::size_t>(history_index_)] = PresentPosition();
  // Only the index moves; the entries ahead remain for GoForward.
  --history_index_;
  Attach(std::move(earlier));
}

void ArticleView::GoForward() {
  if (HistoryAtLast()) return;
  ArticleText later = OpenText(article_history_[static_cast<std::size_t>(history_index_ + 1)]);
  if (!later.loaded()) return;
  mark_active_ = false;
  position_history_[static_cast<std::size_t>(history_index_)] = PresentPosition();
  ++history_index_;
  Attach(std::move(later));
}

// Shows a text as the history entry history_index_, so callers must set the index and have a
// position stored there first.
void ArticleView::Attach(ArticleText text) {
  text_ = std::move(text);
  const Position& at = position_history_[static_cast<std::size_t>(history_index_)];
  // The limit must fit the new text before the recorded top line is scrolled to at the end.
  SetLimit(kArticleScrollWidth, static_cast<int>(text_.lines().size()));
  // A text changed since the entry was left may have fewer links.
  current_link_ = at.link < text_.link_index().link_count() ? at.link : 0;
  DrawView();
  if (auto* window = dynamic_cast<ui::Window*>(owner())) window->SetTitle(text_.title());
  // The history keeps no column, so the view returns to the left edge.
  ScrollTo(0, at.top_line);
}

void ArticleView::PickLinkAt(ui::Point local, bool follow) {
  // Turns a cell into a text column the way Draw does: cell 0 with delta().x 4 is column 5.
  const std::int64_t c = static_cast<std::int64_t>(local.x) + delta().x + 1;
  const std::int64_t r = static_cast<std::int64_t>(local.y) + delta().y;
  const std::vector<LinkSpan>& links = text_.link_index().links();
  for (std::size_t i =
           FirstFromLine(links, static_cast<std::int32_t>(std::min<std::int64_t>(r, 0x7FFFFFFF)));
       i < links.size() && links[i].line == r; ++i) {
    // Only a link's first line takes the mouse.
    if (links[i].start_column <= c && c <= links[i].end_column) {
      current_link_ = static_cast<int>(i);
      DrawView();
      if (follow) FollowLink();
      // FollowLink may have replaced text_, and links refers into it, so the loop must not go on.
      return;
    }
  }
}

void ArticleView::TrackMouse(ui::Event& event) { TrackMark(event); }

// After an arrow key, moves the choice to a link near the edge being scrolled towards, unless the
// current link is still well inside. t is the top line before the key was handled.
void ArticleView::UpDownFollowUp(std::uint16_t key_code, int t) {
  const std::vector<LinkSpan>& links = text_.link_index().links();
  if (links.empty()) return;
  const int h = size().y;
  const std::int64_t current = current_link_ >= 0 && current_link_ < static_cast<int>(links.size())
                                   ? links[static_cast<std::size_t>(current_link_)].line
                                   : -1;
  const auto inside = [t](std::int64_t line, std::int64_t bottom) {
    return t < line && line < bottom;
  };
  if (key_code == ui::kKeyDown) {
    const std::int64_t bottom = static_cast<std::int64_t>(t) + h - 1;
    if (inside(current, bottom)) return;
    std::size_t candidate = FirstFromLine(links, t + 1);
    // With no link below t the last one is tried, and the inside test then rejects it.
    if (candidate >= links.size()) candidate = links.size() - 1;
    if (inside(links[candidate].line, bottom)) SetCurrentLink(static_cast<int>(candidate));
  } else {
    const std::int64_t bottom = static_cast<std::int64_t>(t) + h - 2;
    if (inside(current, bottom)) return;
    // The last link whose line is at or above bottom.
    const std::size_t after = FirstFromLine(
        links, static_cast<std::int32_t>(std::min<std::int64_t>(bottom + 1, 0x7FFFFFFF)));
    if (after == 0) return;
    if (inside(links[after - 1].line, bottom)) SetCurrentLink(static_cast<int>(after - 1));
  }
}

void ArticleView::HandleEvent(ui::Event& event) {
  // The close command is the window's.
  if (event.what == ui::kEvCommand && event.message.command == ui::kCmClose) return;
  if (HandleAuthorEvent(event)) return;

  switch (event.what) {
    case ui::kEvMouseDown: {
      if (!GetState(ui::kSfSelected)) Select();
      // Read before TrackMouse, which gets the event by reference and may change it.
      const bool double_click = event.mouse.double_click;
      TrackMouse(event);
      PickLinkAt(MakeLocal(event.mouse.where), double_click);
      ClearEvent(event);
      return;
    }
    case ui::kEvMouseWheel:
      ScrollTo(delta().x, std::max(0, delta().y + kWheelLines * event.mouse.wheel));
      ClearEvent(event);
      return;
    case ui::kEvKeyDown:
      switch (event.key_down.key_code) {
        case ui::kKeyTab:
          NextLink();
          ClearEvent(event);
          return;
        case ui::kKeyShiftTab:
          PreviousLink();
          ClearEvent(event);
          return;
        case ui::kKeyEnter:
          if (current_link_ >= 0 && current_link_ < text_.link_index().link_count()) {
            MakeLinkVisible();
            FollowLink();
          }
          ClearEvent(event);
          return;
        case ui::kKeyEsc:
          // Posts the close command to the owner instead of closing here; this handler leaves that
          // command untouched.
          PutEvent(ui::Event::Command(ui::kCmClose, owner()));
          ClearEvent(event);
          return;
        default:
          break;
      }
      break;
    case ui::kEvBroadcast:
      switch (event.message.command) {
        case article_cm::kBack:
          ClearEvent(event);
          GoBack();
          return;
        case article_cm::kForward:
          ClearEvent(event);
          GoForward();
          return;
        case article_cm::kGoToArticle:
          if (event.message.info_ptr != nullptr) {
            // Copied out before ClearEvent, which may reset the message that holds the pointer.
            const ArticleNo n = *static_cast<const std::int32_t*>(event.message.info_ptr);
            ClearEvent(event);
            OpenArticle(n);
            return;
          }
          break;
        case article_cm::kQueryArticleView:
          ClearEvent(event);
          return;
        default:
          break;
      }
      break;
    default:
      break;
  }

  // Key and top line are saved first, since the Scroller may clear the event and move the text.
  const bool up_or_down = event.what == ui::kEvKeyDown && (event.key_down.key_code == ui::kKeyUp ||
                                                           event.key_down.key_code == ui::kKeyDown);
  const std::uint16_t key = event.key_down.key_code;
  const int top_before = delta().y;
  ui::Scroller::HandleEvent(event);
  if (up_or_down) UpDownFollowUp(key, top_before);
}

}  // namespace viewer
