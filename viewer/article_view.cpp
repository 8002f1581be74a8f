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
constexpr std::uint8_t kCurrentLinkColor = 3;
constexpr std::uint8_t kMarkColor = 4;
constexpr std::uint8_t kFoundColor = 5;

// Entries 6-10 of the article window.
constexpr ui::Palette kArticleViewPalette = "\x06\x07\x08\x09\x0A";

constexpr int kWheelLines = 3;

std::int16_t Clamp16(int value) {
  return static_cast<std::int16_t>(
      std::clamp<int>(value, 0, std::numeric_limits<std::int16_t>::max()));
}

// A span on its way down the rows: where it stands on the row being drawn. A span that runs
// over the end of a line goes on at column 1 of the next one with its running end reduced by
// that line's length.
struct PendingSpan {
  std::int32_t line = 0;
  std::int32_t startColumn = 0;
  std::int32_t endColumn = 0;
};

// Colours the part of `span` that lies on row r (a line of the text of length `length`) into
// `buffer`, whose cell 0 shows text column `firstColumn`. Returns true when the span goes on
// to the next row, and then leaves *span moved there.
bool PaintSpanRow(PendingSpan* span, int length, bool mayContinue, int firstColumn,
                  std::uint8_t attr, ui::DrawBuffer& buffer) {
  const std::int64_t cellsToLineEnd = static_cast<std::int64_t>(length) - span->startColumn + 2;
  const std::int64_t wanted = static_cast<std::int64_t>(span->endColumn) - span->startColumn + 1;
  const bool continues = mayContinue && wanted > cellsToLineEnd;
  const std::int64_t count = continues ? cellsToLineEnd : wanted;
  // Text column c shows in cell c - firstColumn; cells left of the view are dropped.
  std::int64_t from = static_cast<std::int64_t>(span->startColumn) - firstColumn;
  std::int64_t to = from + count;  // exclusive
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, buffer.Width());
  for (std::int64_t x = from; x < to; ++x) buffer.PutAttribute(static_cast<int>(x), attr);
  if (!continues) return false;
  span->line += 1;
  span->endColumn -= length;
  span->startColumn = 1;
  return true;
}

// The first entry of `spans` (in key order) whose line is at or below `line`.
template <typename Span>
std::size_t FirstFromLine(const std::vector<Span>& spans, std::int32_t line) {
  return static_cast<std::size_t>(
      std::lower_bound(spans.begin(), spans.end(), line,
                       [](const Span& s, std::int32_t l) { return s.line < l; }) -
      spans.begin());
}

}  // namespace

ArticleView::ArticleView(const ui::Rect& bounds, ui::ScrollBar* hScrollBar,
                         ui::ScrollBar* vScrollBar, ArticleText text, ArticleViewServices services)
    : ui::Scroller(bounds, hScrollBar, vScrollBar),
      text_(std::move(text)),
      services_(std::move(services)),
      valid_(text_.loaded()) {
  SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
  SetEventMask(event_mask() | ui::kEvMouseWheel);
  articleHistory_.push_back(text_.articleNumber());
  positionHistory_.push_back({});
  SetLimit(kArticleScrollWidth, static_cast<int>(text_.lines().size()));
}

void ArticleView::setCurrentLink(int n) {
  if (n < 0 || n >= text_.linkIndex().linkCount()) return;
  currentLink_ = n;
  DrawView();
}

void ArticleView::setMark(const LinkSpan& span) {
  mark_ = span;
  markActive_ = true;
  DrawView();
}

void ArticleView::clearMark() {
  markActive_ = false;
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
  SetLimit(kArticleScrollWidth, static_cast<int>(text_.lines().size()));
}

void ArticleView::Draw() {
  const int width = size().x;
  const int height = size().y;
  const std::vector<std::string>& lines = text_.lines();
  const std::int64_t lineCount = static_cast<std::int64_t>(lines.size());
  const int top = delta().y;
  const int firstColumn = delta().x + 1;  // the text column shown in cell 0
  const std::uint8_t normal = MapColor(kNormalColor);
  const std::uint8_t link = MapColor(kLinkColor);
  const std::uint8_t current = MapColor(kCurrentLinkColor);
  const std::uint8_t marked = MapColor(kMarkColor);
  const std::uint8_t found = MapColor(kFoundColor);

  // Cursors into the links and found spans by the top line, so that a row costs only the spans
  // on it, however long the text.
  const std::vector<LinkSpan>& links = text_.linkIndex().links();
  const std::vector<FoundSpan>& hits = text_.linkIndex().hits();
  std::size_t nextLink = FirstFromLine(links, top);
  std::size_t nextHit = FirstFromLine(hits, top);
  bool linkPending = false;
  std::size_t pendingIndex = 0;
  PendingSpan pendingLink;
  bool markPending = markActive_ && mark_.line >= top && mark_.line < lineCount;
  PendingSpan pendingMark{mark_.line, mark_.startColumn, mark_.endColumn};

  ui::DrawBuffer buffer(width);
  for (int y = 0; y < height; ++y) {
    const std::int64_t r = static_cast<std::int64_t>(top) + y;
    buffer.MoveChar(0, ' ', normal, width);
    if (r >= lineCount) {
      // A span that would run past the last line ends there.
      linkPending = false;
      markPending = false;
      WriteLine(0, y, width, 1, buffer);
      continue;
    }
    const std::string& line = lines[static_cast<std::size_t>(r)];
    const int length = static_cast<int>(line.size());
    if (firstColumn <= length) {
      buffer.MoveStr(0, std::string_view(line).substr(static_cast<std::size_t>(firstColumn - 1)),
                     normal);
    }

    for (;;) {
      if (!linkPending) {
        while (nextLink < links.size() && links[nextLink].line < r) ++nextLink;
        if (nextLink >= links.size() || links[nextLink].line != r) break;
        pendingIndex = nextLink++;
        const LinkSpan& s = links[pendingIndex];
        pendingLink = {s.line, s.startColumn, s.endColumn};
        linkPending = true;
      }
      if (pendingLink.line != r) break;
      const std::uint8_t attr = static_cast<int>(pendingIndex) == currentLink_ ? current : link;
      if (PaintSpanRow(&pendingLink, length, true, firstColumn, attr, buffer)) break;
      linkPending = false;
    }

    while (nextHit < hits.size() && hits[nextHit].line <= r) {
      const FoundSpan& h = hits[nextHit++];
      if (h.line != r) continue;
      PendingSpan span{h.line, h.startColumn, h.endColumn};
      PaintSpanRow(&span, length, false, firstColumn, found, buffer);
    }

    if (markPending && pendingMark.line == r) {
      markPending = PaintSpanRow(&pendingMark, length, true, firstColumn, marked, buffer);
    }
    WriteLine(0, y, width, 1, buffer);
  }
}

void ArticleView::nextLink() {
  const int count = text_.linkIndex().linkCount();
  if (count == 0) return;
  currentLink_ = currentLink_ + 1 >= count ? 0 : currentLink_ + 1;
  makeLinkVisible();
  DrawView();
}

void ArticleView::previousLink() {
  const int count = text_.linkIndex().linkCount();
  if (count == 0) return;
  currentLink_ = currentLink_ <= 0 || currentLink_ > count ? count - 1 : currentLink_ - 1;
  makeLinkVisible();
  DrawView();
}

void ArticleView::makeLinkVisible() {
  LinkSpan l;
  if (!text_.linkIndex().getLink(currentLink_, &l)) return;
  const std::vector<std::string>& lines = text_.lines();
  const std::int64_t lineLength =
      l.line >= 0 && l.line < static_cast<std::int64_t>(lines.size())
          ? static_cast<std::int64_t>(lines[static_cast<std::size_t>(l.line)].size())
          : 0;
  const std::int64_t w = (l.endColumn > lineLength ? lineLength : l.endColumn) - l.startColumn;
  std::int64_t x = delta().x;
  std::int64_t t = delta().y;
  const int width = size().x;
  const int height = size().y;
  if (x >= l.startColumn) {
    x = l.startColumn - 1;
  } else if (l.startColumn + w > x + width) {
    x = l.startColumn + w - width + 1;
  }
  if (t > l.line) t = l.line - 1;
  if (t + height - 1 < l.line) t = l.line - height + 1;
  if (x != delta().x || t != delta().y) {
    ScrollTo(static_cast<int>(std::clamp<std::int64_t>(x, 0, kArticleScrollWidth)),
             static_cast<int>(std::clamp<std::int64_t>(t, 0, std::numeric_limits<int>::max())));
  }
}

void ArticleView::followLink() {
  LinkSpan l;
  if (!text_.linkIndex().getLink(currentLink_, &l)) return;
  const ArticleNo target = services_.articleNoOfFile ? services_.articleNoOfFile(l.target) : 0;
  openArticle(target);
}

ArticleText ArticleView::openText(ArticleNo n) const {
  return ArticleText::open(text_.source(), text_.containerName(), n, services_.report);
}

ArticleView::Position ArticleView::presentPosition() const {
  return {Clamp16(delta().y), Clamp16(currentLink_)};
}

void ArticleView::openArticle(ArticleNo n) {
  markActive_ = false;
  ArticleText opened = openText(n);
  if (opened.loaded()) {
    positionHistory_[static_cast<std::size_t>(historyIndex_)] = presentPosition();
    ++historyIndex_;
    const auto at = static_cast<std::size_t>(historyIndex_);
    articleHistory_.resize(at);
    positionHistory_.resize(at);
    articleHistory_.push_back(n);
    positionHistory_.push_back({});
    attach(std::move(opened));
    return;
  }
  // The open has shown string 206. The present entry is read again and shown where it was
  // recorded; if it cannot be read either, the text on screen stays.
  ArticleText present = openText(articleHistory_[static_cast<std::size_t>(historyIndex_)]);
  if (present.loaded()) {
    attach(std::move(present));
  } else {
    attach(std::move(text_));
  }
}

void ArticleView::goBack() {
  if (historyIndex_ <= 0) return;
  ArticleText earlier = openText(articleHistory_[static_cast<std::size_t>(historyIndex_ - 1)]);
  // A locked entry is not stepped onto: string 206 has been shown, the view stays.
  if (!earlier.loaded()) return;
  markActive_ = false;
  positionHistory_[static_cast<std::size_t>(historyIndex_)] = presentPosition();
  --historyIndex_;
  attach(std::move(earlier));
}

void ArticleView::goForward() {
  if (historyAtLast()) return;
  ArticleText later = openText(articleHistory_[static_cast<std::size_t>(historyIndex_ + 1)]);
  if (!later.loaded()) return;
  markActive_ = false;
  positionHistory_[static_cast<std::size_t>(historyIndex_)] = presentPosition();
  ++historyIndex_;
  attach(std::move(later));
}

void ArticleView::attach(ArticleText text) {
  text_ = std::move(text);
  const Position& at = positionHistory_[static_cast<std::size_t>(historyIndex_)];
  SetLimit(kArticleScrollWidth, static_cast<int>(text_.lines().size()));
  // A text changed since the entry was left may have fewer links.
  currentLink_ = at.link < text_.linkIndex().linkCount() ? at.link : 0;
  DrawView();
  if (auto* window = dynamic_cast<ui::Window*>(owner())) window->SetTitle(text_.title());
  ScrollTo(0, at.topLine);
}

void ArticleView::pickLinkAt(ui::Point local, bool follow) {
  const std::int64_t c = static_cast<std::int64_t>(local.x) + delta().x + 1;
  const std::int64_t r = static_cast<std::int64_t>(local.y) + delta().y;
  const std::vector<LinkSpan>& links = text_.linkIndex().links();
  for (std::size_t i =
           FirstFromLine(links, static_cast<std::int32_t>(std::min<std::int64_t>(r, 0x7FFFFFFF)));
       i < links.size() && links[i].line == r; ++i) {
    // Only a link's first line takes the mouse.
    if (links[i].startColumn <= c && c <= links[i].endColumn) {
      currentLink_ = static_cast<int>(i);
      DrawView();
      if (follow) followLink();
      return;
    }
  }
}

void ArticleView::trackMouse(ui::Event& event) { trackMark(event); }

void ArticleView::upDownFollowUp(std::uint16_t keyCode, int t) {
  const std::vector<LinkSpan>& links = text_.linkIndex().links();
  if (links.empty()) return;
  const int h = size().y;
  const std::int64_t current = currentLink_ >= 0 && currentLink_ < static_cast<int>(links.size())
                                   ? links[static_cast<std::size_t>(currentLink_)].line
                                   : -1;
  const auto inside = [t](std::int64_t line, std::int64_t bottom) {
    return t < line && line < bottom;
  };
  if (keyCode == ui::kKeyDown) {
    const std::int64_t bottom = static_cast<std::int64_t>(t) + h - 1;
    if (inside(current, bottom)) return;
    std::size_t candidate = FirstFromLine(links, t + 1);
    if (candidate >= links.size()) candidate = links.size() - 1;
    if (inside(links[candidate].line, bottom)) setCurrentLink(static_cast<int>(candidate));
  } else {
    const std::int64_t bottom = static_cast<std::int64_t>(t) + h - 2;
    if (inside(current, bottom)) return;
    // The last link whose line is at or above bottom.
    const std::size_t after = FirstFromLine(
        links, static_cast<std::int32_t>(std::min<std::int64_t>(bottom + 1, 0x7FFFFFFF)));
    if (after == 0) return;
    if (inside(links[after - 1].line, bottom)) setCurrentLink(static_cast<int>(after - 1));
  }
}

void ArticleView::HandleEvent(ui::Event& event) {
  // The close command is the window's.
  if (event.what == ui::kEvCommand && event.message.command == ui::kCmClose) return;
  if (handleAuthorEvent(event)) return;

  switch (event.what) {
    case ui::kEvMouseDown: {
      if (!GetState(ui::kSfSelected)) Select();
      const bool doubleClick = event.mouse.double_click;
      trackMouse(event);
      pickLinkAt(MakeLocal(event.mouse.where), doubleClick);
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
          nextLink();
          ClearEvent(event);
          return;
        case ui::kKeyShiftTab:
          previousLink();
          ClearEvent(event);
          return;
        case ui::kKeyEnter:
          if (currentLink_ >= 0 && currentLink_ < text_.linkIndex().linkCount()) {
            makeLinkVisible();
            followLink();
          }
          ClearEvent(event);
          return;
        case ui::kKeyEsc:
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
          goBack();
          return;
        case article_cm::kForward:
          ClearEvent(event);
          goForward();
          return;
        case article_cm::kGoToArticle:
          if (event.message.info_ptr != nullptr) {
            const ArticleNo n = *static_cast<const std::int32_t*>(event.message.info_ptr);
            ClearEvent(event);
            openArticle(n);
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

  const bool upOrDown = event.what == ui::kEvKeyDown && (event.key_down.key_code == ui::kKeyUp ||
                                                         event.key_down.key_code == ui::kKeyDown);
  const std::uint16_t key = event.key_down.key_code;
  const int topBefore = delta().y;
  ui::Scroller::HandleEvent(event);
  if (upOrDown) upDownFollowUp(key, topBefore);
}

}  // namespace viewer
