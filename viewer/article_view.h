// The scrolling interior of an article window: the lines of one ArticleText with its links, the
// spans the text search found and the marked span in their colours, a current link that Tab,
// Shift+Tab, the mouse and the arrow keys move, and a history of the articles visited in this
// view that broadcasts 170 and 171 walk back and forth.
//
// The scroll limit is always 250 columns by the number of lines; the bars (siblings in the
// window) take the arrow and page keys after the view, so the Up/Down follow-up that moves the
// current link sees the top line from before the key.
//
// Colours: the view's five entries map to entries 6-10 of its window (normal text, link,
// current link, marked span, found span); the article window maps those to the application's
// entries 69-73. Later colours overwrite earlier ones: the mark shows over found spans, found
// spans over links.
//
// Navigation replaces the text; the view always keeps the one it shows. Every text is opened
// through the present text's TextSource and container name. An article that another station
// has locked is not shown: the open has reported string 206, and the view shows the article of
// the present history entry again, at the position recorded in that entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/scroller.h"
#include "viewer/article_commands.h"
#include "viewer/article_text.h"
#include "viewer/link_index.h"

namespace viewer {

// The scroll limit's width: a line holds at most 255 characters, and a view never scrolls
// further than this.
inline constexpr int kArticleScrollWidth = 250;

// What the view needs from the program besides the text.
struct ArticleViewServices {
  // The article a link's target names ("filename"); 0 when the name is unknown.
  std::function<ArticleNo(std::string_view target)> article_no_of_file;
  // Shows a string of the program's string list (206 for a locked text).
  MessageReporter report;
  // What the author's commands need (article_commands.h).
  ArticleCommandServices commands;
};

class ArticleView : public ui::Scroller {
 public:
  // Where the view stood in an article when it was left: its top line and current link.
  struct Position {
    std::int16_t top_line = 0;
    std::int16_t link = 0;
    bool operator==(const Position&) const = default;
  };

  // Shows `text`, which becomes the only history entry. The bars (siblings, not owned) may be
  // null. The view grows with its window's right and bottom edges. `services` is copied.
  ArticleView(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar,
              ArticleText text, ArticleViewServices services);

  const ArticleText& text() const { return text_; }
  ArticleText& text() { return text_; }
  // text().loaded() when the view was created.
  bool valid() const { return valid_; }

  // The current link's number; may be 0 in a text without links.
  int current_link() const { return current_link_; }
  // Makes link n current (nothing when n is not a link number) and redraws.
  void SetCurrentLink(int n);

  // The marked span of the article commands; the view only draws it.
  bool mark_active() const { return mark_active_; }
  const LinkSpan& mark() const { return mark_; }
  void SetMark(const LinkSpan& span);
  void ClearMark();

  const std::vector<ArticleNo>& article_history() const { return article_history_; }
  const std::vector<Position>& position_history() const { return position_history_; }
  int history_index() const { return history_index_; }
  // What the idle step enables command 170 and 171 by.
  bool HistoryAtFirst() const { return history_index_ == 0; }
  bool HistoryAtLast() const {
    return history_index_ + 1 >= static_cast<int>(article_history_.size());
  }

  // Next and previous link, wrapping round; then scrolled into view and redrawn. Nothing in a
  // text without links.
  void NextLink();
  void PreviousLink();
  // Scrolls so that the current link shows (its first character in the first column when it
  // began left of the view). Nothing in a text without links.
  void MakeLinkVisible();
  // Follows the current link: opens the article its target names. Nothing without links.
  void FollowLink();
  // Opens article n as a new history entry after the present one; later entries are dropped.
  // A locked article leaves the history as it is and shows the present entry again.
  void OpenArticle(ArticleNo n);
  // Walk the history; nothing at its first (last) entry. Each records where the view stood.
  void GoBack();
  void GoForward();

  // --- The author's commands (article_view_commands.cpp) ---------------------------------------
  // Each does what its command or broadcast does (commands.h); the tests call them too.

  // Broadcast 2071: makes the active mark a link to `target` and records the reference. False,
  // with nothing changed, without an active mark, when the target has no file name, or when the
  // stored text refused the markup (the user has been told why).
  bool MakeLink(ArticleNo target);
  // Broadcast 2072: deletes the current link, keeping its text; its reference goes unless
  // another link of the text leads to the same article.
  void DeleteCurrentLink();
  // Broadcast 3094: after the question of string 224, deletes every link and its reference.
  void DeleteAllLinks();
  // Command 106 in copy mode (TextViewMode 2994): the active mark into the clipboard.
  void CopyMark();
  // Command 109: asks for a file name and writes the clipboard's text to it.
  void SaveClipboard();
  // Broadcast 4023: asks for a text and marks where it occurs; SearchFor does the marking.
  void SearchText();
  void SearchFor(std::string_view text);
  // Marks where the full-text search found `words` (viewer/text_search.h, FindWordStarts) as the
  // text search marks its finds, and scrolls the first of them into view, its line on top.
  void ShowWordHits(const std::vector<std::string>& words);
  // Command 4014: edits the stored text in the external editor and shows it anew.
  void EditExternally();
  // Command 174: opens the private addition to the article shown (broadcast 175), titled by
  // command 111 to the view that opened it.
  void OpenPrivateAddition();
  // Command 111: this view shows the private addition to the article titled `title`.
  void TitleAsAddition(std::string_view title);
  // Command 2073 and Ctrl+L: the user picks the article the active mark is to lead to, which
  // comes back as broadcast 2071.
  void PickLinkTarget();
  // F9: marking with the cursor keys, Alt+B and Alt+K, until Enter.
  void MarkWithKeyboard();

  void Draw() override;
  void HandleEvent(ui::Event& event) override;
  void ChangeBounds(const ui::Rect& bounds) override;
  bool Valid(std::uint16_t command) override;
  ui::Palette GetPalette() const override;

 protected:
  // Tracks the mouse after a press in the view until the button is released; `event` then
  // holds the release. The marking of the article commands takes the drag from here.
  virtual void TrackMouse(ui::Event& event);

 private:
  // Opens `n` with the present text's source and container; the result may be not loaded.
  ArticleText OpenText(ArticleNo n) const;
  // Makes the new text the shown one, at the position of the present history entry.
  void Attach(ArticleText text);
  Position PresentPosition() const;
  // The first link whose line is at or below the top line.
  void PickLinkAt(ui::Point local, bool follow);
  void UpDownFollowUp(std::uint16_t key_code, int top_line);

  // The author's commands: true when `event` was one of theirs (it may be left unconsumed, as
  // the commands 106, 111, 174 and 4014 are).
  bool HandleAuthorEvent(ui::Event& event);
  // The press that starts `event` moves the mark's start; a drag with the right button alone
  // then marks, scrolling when the mouse leaves the view.
  void TrackMark(ui::Event& event);
  std::uint16_t TextViewMode() const;
  void SetTextViewMode(std::uint16_t mode);
  // Whether a link other than number `except` leads to article `article`.
  bool OtherLinkLeadsTo(ArticleNo article, int except) const;

  ArticleText text_;
  ArticleViewServices services_;
  bool valid_;
  int current_link_ = 0;
  bool mark_active_ = false;
  LinkSpan mark_;
  // Invariant: both lists have the same length, at least 1; article_history_[history_index_] is
  // the article shown.
  std::vector<ArticleNo> article_history_;
  std::vector<Position> position_history_;
  int history_index_ = 0;
};

}  // namespace viewer
