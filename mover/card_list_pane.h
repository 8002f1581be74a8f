// The list of one topic's cards inside the Mover window: card titles, a mark per card for the
// window's copy, move and delete commands, and two shared status lines that follow the cursor.
//
// Marks: one per card, "A" (marked) or " ", kept in step with the list: every new list starts
// with no marks and a marked count of 0. Ins (while the pane is active and selected, the list
// not empty) toggles the focused card's mark and moves the cursor down one, staying on the last
// card.
//
// Status lines (siblings owned by the window, shared by both panes): whenever a card is focused,
// line 1 gets its title and line 2 "\x03<count>  topics selected" by broadcast 4012. An empty
// list leaves both as they were.
//
// Colours: the list viewer's palette entries, except that a marked card shows light cyan on green
// (0x2B) under the cursor of the active pane and yellow on cyan (0x3E) elsewhere; these fixed
// attributes hold in every palette.
//
// The pane owns its card list, its topic card set and its marks. The title line above it and
// the status lines are the window's; the pane only refers to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/card_list.h"
#include "model/topic_card_set.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_text.h"
#include "widgets/status_text_line.h"

namespace mover {

class CardListPane : public ui::ListBox {
 public:
  static constexpr std::uint8_t kMarked = 'A';
  static constexpr std::uint8_t kUnmarked = ' ';
  // A marked card under the active pane's cursor, and anywhere else.
  static constexpr std::uint8_t kMarkedFocusedAttr = 0x2B;
  static constexpr std::uint8_t kMarkedAttr = 0x3E;

  // An empty pane: no list, no marks. The bar (a sibling, not owned) may be null.
  CardListPane(const ui::Rect& bounds, int columns, ui::ScrollBar* v_scroll_bar);
  ~CardListPane() override;

  // --- the list and its marks ---

  // The cards shown; null when there is none.
  model::CardList* card_list() const { return cards_; }
  // Number of cards shown (0 without a list).
  int item_count() const;
  // Takes `list` (null: none) in place of the old one: every mark " ", marked count 0, the first
  // card focused (status lines refreshed when there is one), redrawn.
  void ReplaceList(std::unique_ptr<model::CardList> list);
  std::int16_t marked_count() const { return marked_count_; }
  // The mark of card i: kMarked or kUnmarked (kUnmarked past the end).
  std::uint8_t MarkOf(int item) const;
  bool IsMarked(int item) const { return MarkOf(item) == kMarked; }
  // Sets card i's mark; the marked count follows. False past the end. Does not redraw.
  bool SetMarked(int item, bool marked);
  // Every mark " ", the count 0; redraws and refreshes the status lines.
  void ClearMarks();
  // Takes card i out of the list with its mark (the count follows); the focus stays within the
  // list. False past the end.
  bool RemoveItem(int item);
  // Inserts `card` in title order, unmarked, keeping the focused card under the cursor. Takes
  // the card only when the list took it.
  bool InsertCard(std::unique_ptr<model::CardRecord>& card);

  // --- what the window keeps in the pane ---

  const std::string& file_string() const { return file_string_; }
  void set_file_string(std::string file) { file_string_ = std::move(file); }
  ui::StaticText* title_line() const { return title_line_; }
  void set_title_line(ui::StaticText* line) { title_line_ = line; }
  std::int16_t topic_index() const { return topic_index_; }
  void set_topic_index(std::int16_t topic) { topic_index_ = topic; }
  model::TopicCardSet* card_set() const { return card_set_.get(); }
  void set_card_set(std::unique_ptr<model::TopicCardSet> set) { card_set_ = std::move(set); }
  void set_status_lines(widgets::StatusTextLine* title, widgets::StatusTextLine* count) {
    status_title_ = title;
    status_count_ = count;
  }
  widgets::StatusTextLine* status_title() const { return status_title_; }
  widgets::StatusTextLine* status_count() const { return status_count_; }

  // The text status line 2 shows for a marked count.
  static std::string CountText(int count);

  // --- list box ---

  std::string GetText(int item, int max_length) const override;
  // Focuses as the list box does, then refreshes the status lines when the list is not empty.
  void FocusItem(int item) override;
  // The pane's lists are card lists only: a list of another kind is not taken (ReplaceList
  // with null).
  void NewList(std::unique_ptr<streams::Streamable> list) override;
  void Draw() override;
  void HandleEvent(ui::Event& event) override;

 private:
  // Sends the focused card's title and the count to the status lines.
  void UpdateStatusLines();

  std::int16_t marked_count_ = 0;
  std::vector<std::uint8_t> marks_;  // one per card while a list is shown
  std::string file_string_;
  ui::StaticText* title_line_ = nullptr;  // the window's
  std::int16_t topic_index_ = 0;
  std::unique_ptr<model::TopicCardSet> card_set_;
  widgets::StatusTextLine* status_title_ = nullptr;  // the window's
  widgets::StatusTextLine* status_count_ = nullptr;
  model::CardList* cards_ = nullptr;  // the list box's list, as a card list; null with none
  std::string status_text_;           // broadcast buffers
  std::string count_text_;
};

}  // namespace mover
